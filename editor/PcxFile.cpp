// PcxFile: the editor's PCX reader and writer (see PcxFile.h for the file
// layout and the invariants).
//
// The reader takes one byte per file access and the writer writes one run
// (one or two bytes) per access, so neither keeps a buffer of its own.
#include "PcxFile.h"

#include <algorithm>
#include <array>
#include <vector>

#include "X_FileIO.h"
#include "platform/dos/dos_files.h"

PCXPixelProc PCXPixel;

namespace {

// --- header layout ---------------------------------------------------------
constexpr size_t PCX_HEADER_BYTES = 128;
constexpr size_t PCX_MANUFACTURER = 0;
constexpr size_t PCX_VERSION = 1;
constexpr size_t PCX_ENCODING = 2;
constexpr size_t PCX_BITS_PER_PIXEL = 3;
constexpr size_t PCX_XMIN = 4;
constexpr size_t PCX_YMIN = 6;
constexpr size_t PCX_XMAX = 8;
constexpr size_t PCX_YMAX = 10;
constexpr size_t PCX_HRES = 12;
constexpr size_t PCX_VRES = 14;
constexpr size_t PCX_EGA_PALETTE = 16;
constexpr size_t PCX_EGA_PALETTE_BYTES = 48;
constexpr size_t PCX_RESERVED = 64;
constexpr size_t PCX_PLANES = 65;
constexpr size_t PCX_BYTES_PER_LINE = 66;
constexpr size_t PCX_PALETTE_TYPE = 68;
constexpr size_t PCX_FILLER = 70;

// --- values the writer puts in the header ----------------------------------
constexpr uint8_t PCX_MANUFACTURER_ID = 10;
constexpr uint8_t PCX_VERSION_256_COLOURS = 5;
// The rows are run-length coded, and the field says so: a reader that
// honours a 0 here takes the runs for raw pixels.
constexpr uint8_t PCX_ENCODING_RUN_LENGTH = 1;
constexpr uint8_t PCX_BITS_8 = 8;
constexpr uint8_t PCX_EGA_PALETTE_FILL = 0xFF;
constexpr uint8_t PCX_RESERVED_WRITTEN = 0xD6;
constexpr uint8_t PCX_ONE_PLANE = 1;
constexpr uint16_t PCX_PALETTE_TYPE_COLOUR = 1;
constexpr uint8_t PCX_FILLER_BYTE = 0xAA;

// --- the palette behind the rows -------------------------------------------
constexpr uint8_t PCX_PALETTE_MARKER = 0x0C;
constexpr size_t PCX_MARKER_AND_PALETTE = 1 + PCX_PALETTE_BYTES;
// The shortest file the marker test looks at: a palette, its marker and at
// least one byte before them.
constexpr int64_t PCX_MIN_FILE_BYTES = int64_t(PCX_MARKER_AND_PALETTE) + 1;
constexpr unsigned PALETTE_SHIFT = 2;  // 8-bit file values <-> 6-bit DAC values

// --- run-length coding -----------------------------------------------------
constexpr uint8_t PCX_RUN_FLAGS = 0xC0;
constexpr uint8_t PCX_RUN_COUNT = 0x3F;
constexpr uint8_t PCX_MAX_RUN = 63;
constexpr uint8_t PCX_BARE_MAX = 0x3F;  // the largest pixel written without a count
constexpr uint16_t NO_PIXEL = 0xFFFF;   // a previous-pixel value no pixel has

constexpr const char* PCX_EXT = "PCX";

using Header = std::array<uint8_t, PCX_HEADER_BYTES>;

uint16_t word_at(const Header& h, size_t at) { return uint16_t(h[at] | h[at + 1] << 8); }

void put_word(Header& h, size_t at, uint16_t v) {
    h[at] = uint8_t(v);
    h[at + 1] = uint8_t(v >> 8);
}

// Closes a file left open by a refusal or an exception (a file being
// written is dropped, the old one stays); a complete read or write closes it
// through CloseFile so that a failing close is reported.
class OpenFile {
public:
    File f;
    ~OpenFile() {
        if (f.is_open()) pc::dos_discard(f.handle);
    }
    void close() { CloseFile(f); }
};

// Reads the rows sequentially and refuses to run past the end of the file.
struct RowReader {
    File& f;
    int64_t pos;
    int64_t size;
    bool next(uint8_t& v) {
        if (pos >= size) return false;
        v = ReadByte(f);
        ++pos;
        return true;
    }
};

// Opens name on disk, checks the header and the palette marker and leaves
// the file positioned at the first row.
bool open_checked(OpenFile& file, const std::string& name, Header& header, PcxPalette pal,
                  int64_t& size) {
    if (pc::file_open_read(file.f, name) != pc::DosError::ok) return false;
    size = pc::file_size(file.f);
    if (size < int64_t(PCX_HEADER_BYTES)) return false;
    pc::block_read(file.f, header.data(), header.size());
    // Either field being right is enough: other encoders write other
    // versions, and the palette marker below is the real test.
    if (header[PCX_VERSION] != PCX_VERSION_256_COLOURS &&
        header[PCX_MANUFACTURER] != PCX_MANUFACTURER_ID)
        return false;
    if (size < PCX_MIN_FILE_BYTES) return false;
    pc::file_seek(file.f, size - int64_t(PCX_MARKER_AND_PALETTE));
    if (ReadByte(file.f) != PCX_PALETTE_MARKER) return false;
    pc::block_read(file.f, pal.data(), pal.size());
    for (uint8_t& v : pal) v = uint8_t(v >> PALETTE_SHIFT);
    pc::file_seek(file.f, int64_t(PCX_HEADER_BYTES));
    return true;
}

// The header's picture size; the subtraction wraps at 16 bits as the
// fields do.
uint16_t header_width(const Header& h) {
    return uint16_t(word_at(h, PCX_XMAX) - word_at(h, PCX_XMIN) + 1);
}
uint16_t header_height(const Header& h) {
    return uint16_t(word_at(h, PCX_YMAX) - word_at(h, PCX_YMIN) + 1);
}

// Decodes one line of bytes_per_line pixels (a run may overshoot it) into
// row, keeping at most row.size() of them.
bool decode_line(RowReader& in, uint16_t bytes_per_line, std::span<uint8_t> row) {
    size_t n = 0;
    while (n < bytes_per_line) {
        uint8_t v = 0;
        if (!in.next(v)) return false;
        size_t count = 1;
        if (v >= PCX_RUN_FLAGS) {
            count = v & PCX_RUN_COUNT;
            if (!in.next(v)) return false;
        }
        for (size_t k = n; k < n + count && k < row.size(); ++k) row[k] = v;
        n += count;
    }
    return true;
}

Header writer_header(uint16_t width, uint16_t height) {
    Header h{};
    h[PCX_MANUFACTURER] = PCX_MANUFACTURER_ID;
    h[PCX_VERSION] = PCX_VERSION_256_COLOURS;
    h[PCX_ENCODING] = PCX_ENCODING_RUN_LENGTH;
    h[PCX_BITS_PER_PIXEL] = PCX_BITS_8;
    put_word(h, PCX_XMIN, 0);
    put_word(h, PCX_YMIN, 0);
    put_word(h, PCX_XMAX, uint16_t(width - 1));
    put_word(h, PCX_YMAX, uint16_t(height - 1));
    put_word(h, PCX_HRES, uint16_t(width - 1));
    put_word(h, PCX_VRES, uint16_t(height - 1));
    std::fill_n(h.begin() + PCX_EGA_PALETTE, PCX_EGA_PALETTE_BYTES, PCX_EGA_PALETTE_FILL);
    h[PCX_RESERVED] = PCX_RESERVED_WRITTEN;
    h[PCX_PLANES] = PCX_ONE_PLANE;
    put_word(h, PCX_BYTES_PER_LINE, width);  // not rounded to an even number
    put_word(h, PCX_PALETTE_TYPE, PCX_PALETTE_TYPE_COLOUR);
    std::fill(h.begin() + PCX_FILLER, h.end(), PCX_FILLER_BYTE);
    return h;
}

// The coded file is gathered in memory and written with one call: a call
// per run made tens of thousands of system calls for one picture.
using Coded = std::vector<uint8_t>;

void write_run(Coded& out, uint8_t count, uint8_t c) {
    out.push_back(uint8_t(PCX_RUN_FLAGS | count));
    out.push_back(c);
}

// A lone pixel: bare when it cannot be taken for a count byte.
void write_single(Coded& out, uint8_t c) {
    if (c > PCX_BARE_MAX)
        write_run(out, 1, c);
    else
        out.push_back(c);
}

void write_row(Coded& out, int y, int x1, int x2) {
    uint16_t p = NO_PIXEL;
    uint8_t n = 0;
    for (int x = x1; x <= x2; ++x) {
        const uint8_t c = PCXPixel(x, y);
        if (c == p) {
            ++n;
            if (x == x2 || n == PCX_MAX_RUN) {
                write_run(out, n, c);
                n = 0;  // p stays c: a longer run goes on counting from here
            }
            continue;
        }
        if (n > 0) {
            if (n > 1)
                write_run(out, n, uint8_t(p));
            else
                write_single(out, uint8_t(p));
        }
        if (x == x2) {
            write_single(out, c);
        } else {
            n = 1;
            p = c;
        }
    }
}

}  // namespace

bool CheckPCX(const std::string& name, PcxPalette pal, uint16_t& w, uint16_t& h) {
    OpenFile file;
    Header header{};
    int64_t size = 0;
    if (!open_checked(file, name, header, pal, size)) return false;
    w = header_width(header);
    h = header_height(header);
    file.close();
    return true;
}

bool ReadPCX(const std::string& name, std::span<uint8_t> dest, uint16_t stride, uint16_t maxW,
             uint16_t maxH, PcxPalette pal, uint16_t& w, uint16_t& h) {
    OpenFile file;
    Header header{};
    int64_t size = 0;
    if (!open_checked(file, name, header, pal, size)) return false;
    w = std::min(header_width(header), maxW);
    h = std::min(header_height(header), maxH);
    if (size_t(h) * stride > dest.size()) return false;
    // The bits-per-pixel and plane fields are not looked at: a line is
    // bytes-per-line pixels of one byte each.
    const uint16_t bytes_per_line = word_at(header, PCX_BYTES_PER_LINE);
    RowReader in{file.f, int64_t(PCX_HEADER_BYTES), size};
    for (size_t i = 0; i < h; ++i)
        if (!decode_line(in, bytes_per_line, dest.subspan(i * stride, stride))) return false;
    file.close();
    return true;
}

void WritePCX(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const std::string& name,
              PcxPaletteIn pal) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const Header header = writer_header(uint16_t(x2 - x1 + 1), uint16_t(y2 - y1 + 1));
    Coded out(header.begin(), header.end());
    for (int y = y1; y <= y2; ++y) write_row(out, y, x1, x2);
    // The file holds 8-bit values; the caller's palette is not touched (a
    // copy is scaled), so a value above 63 cannot come back changed.
    out.push_back(PCX_PALETTE_MARKER);
    for (size_t i = 0; i < PCX_PALETTE_BYTES; ++i) out.push_back(uint8_t(pal[i] << PALETTE_SHIFT));
    OpenFile file;
    OpenWrite(file.f, ForceExt(name, PCX_EXT));
    pc::block_write(file.f, out.data(), out.size());
    file.close();
}
