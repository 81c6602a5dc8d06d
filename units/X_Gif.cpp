// X_Gif: the GIF decoder and its pixel writers.
//
// Invariants:
// - prefix[i] < i and length[i] = length[prefix[i]] + 1 for every table entry
//   i the decoder has made, so a string walk always ends on a literal within
//   MAX_CODES steps; codes beyond the next free code are refused, so no
//   string comes from an entry of an earlier image or the untouched table;
// - every string is written once, front to back, at the end of the decoded
//   stream; an entry's string stands in the stream (its prefix's string and
//   the first pixel after it) wherever g_string points, before the end, so
//   strings are copied from earlier output, and walked along the prefixes
//   only once the stream has moved on past them;
// - the stream always has room for one string of LONGEST_STRING plus the
//   copy slack, and keeps at least the last string when it is moved up;
// - the pixels of the codes before a key poll are all written before it;
// - at most Width x Height pixels are written, all inside the image;
// - the data end where the file ends or at the zero-length sub-block; the
//   decoder never reads beyond either.
#include "X_Gif.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "X_Keys.h"
#include "platform/cpu.h"
#include "platform/dos/dos_files.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_bulk.h"

GifHeaderInfo GifHeader;
GifImageInfo GifImage;
uint8_t GifPalette[GIF_PALETTE_BYTES];
GifPixelProcType GifPixelProc = [](uint16_t, uint16_t, uint8_t) {};
GifRowProcType GifRowProc;

namespace {

// --- file layout ---------------------------------------------------------------
constexpr size_t HEADER_BYTES = 13;
constexpr size_t SIGNATURE_CHECKED = 3;  // "GIF"; the version is not checked
constexpr size_t HEADER_SCREEN_WIDTH = 6;
constexpr size_t HEADER_SCREEN_HEIGHT = 8;
constexpr size_t HEADER_FLAGS = 10;
constexpr size_t HEADER_BACKGROUND = 11;
constexpr size_t HEADER_ASPECT = 12;
constexpr size_t DESCRIPTOR_BYTES = 10;
constexpr size_t DESCRIPTOR_LEFT = 1;
constexpr size_t DESCRIPTOR_TOP = 3;
constexpr size_t DESCRIPTOR_WIDTH = 5;
constexpr size_t DESCRIPTOR_HEIGHT = 7;
constexpr size_t DESCRIPTOR_FLAGS = 9;
constexpr size_t RGB_BYTES = 3;
constexpr uint8_t IMAGE_SEPARATOR = 0x2C;  // ','
constexpr uint8_t EXTENSION_INTRODUCER = 0x21;  // '!'
constexpr uint8_t FLAG_TABLE = 0x80;
constexpr uint8_t FLAG_INTERLACE = 0x40;
constexpr uint8_t FLAG_TABLE_BITS = 0x07;
constexpr unsigned FLAG_RESOLUTION_SHIFT = 4;
constexpr uint8_t FLAG_RESOLUTION_BITS = 0x07;
constexpr unsigned PALETTE_TO_6_BITS = 2;  // file bytes are 8-bit, the DAC takes 6
constexpr size_t BUFFER_BYTES = 8000;
constexpr size_t MAX_SUB_BLOCK = 255;  // a sub-block's length is one byte
constexpr unsigned BITS_PER_BYTE = 8;

// --- LZW ------------------------------------------------------------------------
constexpr unsigned MAX_CODE_BITS = 12;
constexpr unsigned MAX_CODES = 1u << MAX_CODE_BITS;
constexpr unsigned MIN_CODE_SIZE_LOW = 1;
constexpr unsigned MIN_CODE_SIZE_HIGH = MAX_CODE_BITS - 1;
constexpr size_t LONGEST_STRING = MAX_CODES + 1;  // strings beyond it are refused as corrupt

uint16_t g_prefix[MAX_CODES];
uint8_t g_suffix[MAX_CODES];
uint16_t g_length[MAX_CODES];
// Strings are copied in pieces of COPY_CHUNK bytes, so a copy may read and
// write up to COPY_CHUNK - 1 bytes beyond the string; every buffer strings
// are copied from or to has that much slack.
constexpr size_t COPY_CHUNK = 16;
// The one-pixel strings of the literals (code and mask), copied like any other.
uint8_t g_root[MAX_CODES + COPY_CHUNK];
// The decoded stream, newest at the end: a table entry's string stands in
// it as its prefix's string followed by the first pixel of the string after
// it, and g_string[i] points there (into g_root for a literal, null once the
// stream has moved on past it).
constexpr size_t STREAM_BYTES = 256 * 1024;
constexpr size_t STREAM_KEPT = 64 * 1024;  // what stays when the stream is moved up
static_assert(STREAM_KEPT >= LONGEST_STRING && STREAM_KEPT + 2 * LONGEST_STRING < STREAM_BYTES);
uint8_t g_stream[STREAM_BYTES + COPY_CHUNK];
const uint8_t* g_string[MAX_CODES];
uint8_t g_block[BUFFER_BYTES];  // the image data of whole sub-blocks, not yet cut into codes

// --- keys -----------------------------------------------------------------------
constexpr uint8_t KEY_ESC = 27;
// The keyboard is asked once per this many codes: a key check is a BIOS call
// that costs as much as decoding dozens of codes, and 64 codes take far less
// than a keystroke lasts.
constexpr unsigned KEY_POLL_CODES = 64;

// --- writers ---------------------------------------------------------------------
constexpr uint16_t MODE13_LINE = 320;
constexpr unsigned PIXELS_PER_PLANAR_BYTE = 8;
constexpr unsigned DATA_SHIFT = 8;  // index/data pairs go out as one word, data high
constexpr uint8_t PLANAR16_FIRST_BIT = 0x80;
constexpr uint8_t ALL_PLANES = 0x0F;
constexpr uint8_t BIOS_VIDEO_INT = 0x10;
constexpr uint8_t BIOS_WRITE_PIXEL = 0x0C;
constexpr uint8_t BIOS_LAST_STANDARD_MODE = 0x13;  // above it the columns count 8-pixel cells
constexpr uint32_t SVGA_COLUMN_PIXELS = 8;
constexpr uint16_t NO_BANK = 0xFFFF;
constexpr unsigned BANK_SHIFT = 16;

// Bank-switch registers of the banked schemes.
constexpr uint16_t BANK_SELECT_PORT = 0x3CD;  // schemes 10 and 11
constexpr uint8_t BANK_SELECT_10_ENABLE = 0x40;
constexpr unsigned BANK_SELECT_10_WRITE_SHIFT = 3;
constexpr unsigned BANK_SELECT_11_WRITE_SHIFT = 4;
constexpr uint16_t BANK_EXT_INDEX = 0x3DE;  // scheme 12
constexpr uint16_t BANK_EXT_DATA = 0x3DF;
constexpr uint8_t BANK_EXT_PAGE_REGISTER = 0x11;
constexpr unsigned BANK_EXT_WRITE_SHIFT = 4;
constexpr uint8_t GC_BANK = 0x09;  // scheme 13
constexpr unsigned GC_BANK_SHIFT = 4;
constexpr uint8_t GC_MISC_64K_WINDOW = 0x04;  // scheme 14
constexpr uint8_t SC_BANK_MODE = 0x0B;
constexpr uint8_t SC_BANK = 0x0E;
constexpr uint8_t SC_BANK_XOR = 0x02;

// --- palette -----------------------------------------------------------------------
constexpr uint16_t STATUS_FROM_CRTC = 6;  // status port = CRTC index port + 6
constexpr uint8_t DAC_ALL_BITS = 0xFF;
constexpr int DAC_LAST_ENTRY = 255;

using WriteFn = void (*)(uint16_t x, uint16_t y, uint8_t c);
// Writes n pixels of one row from (x, y) on; the decoder hands its strings
// over in such runs, so the writer is chosen once per run, not per pixel.
using SpanFn = void (*)(uint16_t x, uint16_t y, const uint8_t* px, size_t n);
using BankFn = void (*)(uint16_t bank);

uint8_t g_writer_id = GIF_WRITER_BIOS;
bool g_proc_writer = false;
bool g_banked = false;
uint16_t g_bank = NO_BANK;
uint32_t g_line = 0;  // L: bytes (or pixels, banked) per screen line
SpanFn g_span = nullptr;
BankFn g_bank_switch = nullptr;

void write_bios(uint16_t x, uint16_t y, uint8_t c) {
    pc::Regs r;
    r.ax = uint16_t((BIOS_WRITE_PIXEL << DATA_SHIFT) | c);  // AH = function, AL = colour
    r.bx = 0;  // page 0
    r.cx = x;
    r.dx = y;
    pc::intr(BIOS_VIDEO_INT, r);
}

void write_planar16(uint16_t x, uint16_t y, uint8_t c) {
    pc::outw(pc::GC_INDEX, uint16_t(pc::GC_SET_RESET | (c << DATA_SHIFT)));
    pc::outw(pc::GC_INDEX, uint16_t(pc::GC_ENABLE_SET_RESET | (ALL_PLANES << DATA_SHIFT)));
    const uint8_t bit = uint8_t(PLANAR16_FIRST_BIT >> (x % PIXELS_PER_PLANAR_BYTE));
    pc::outw(pc::GC_INDEX, uint16_t(pc::GC_BIT_MASK | (bit << DATA_SHIFT)));
    const uint16_t off = uint16_t(y * g_line + x / PIXELS_PER_PLANAR_BYTE);
    pc::vga_write(off, pc::vga_read(off));  // the read loads the latches the bit mask keeps
}

void write_mode13(uint16_t x, uint16_t y, uint8_t c) { pc::vga_write(uint16_t(y * MODE13_LINE + x), c); }

// Per pixel: map mask := 1 shl (x mod 4), then the byte at y * L + x div 4
// (absolute: ScreenOfs is not added); the card takes a row at once.
void span_modex(uint16_t x, uint16_t y, const uint8_t* px, size_t n) {
    pc::vga_modex_pixels(uint32_t(y) * g_line, x, px, n);
}

// x wraps at 16 bits as the pixel-by-pixel position did.
template <WriteFn Write>
void span_of(uint16_t x, uint16_t y, const uint8_t* px, size_t n) {
    for (size_t i = 0; i < n; ++i) Write(uint16_t(x + i), y, px[i]);
}

// The program's procedures: its row procedure once per run when it has one,
// else its pixel procedure once per pixel.
void span_proc(uint16_t x, uint16_t y, const uint8_t* px, size_t n) {
    if (GifRowProc) {
        GifRowProc(x, y, px, n);
        return;
    }
    if (GifPixelProc) GifPixelProc.run(x, y, px, n);
}

void write_banked(uint16_t x, uint16_t y, uint8_t c) {
    const uint32_t addr = uint32_t(y) * g_line + x;
    const uint16_t bank = uint16_t(addr >> BANK_SHIFT);
    if (bank != g_bank) {
        g_bank = bank;
        g_bank_switch(bank);
    }
    pc::vga_write(uint16_t(addr), c);
}

void bank_10(uint16_t b) {
    pc::outb(BANK_SELECT_PORT, uint8_t(b | (b << BANK_SELECT_10_WRITE_SHIFT) | BANK_SELECT_10_ENABLE));
}
void bank_11(uint16_t b) { pc::outb(BANK_SELECT_PORT, uint8_t(b | (b << BANK_SELECT_11_WRITE_SHIFT))); }
void bank_12(uint16_t b) {
    pc::outb(BANK_EXT_INDEX, BANK_EXT_PAGE_REGISTER);
    pc::outb(BANK_EXT_DATA, uint8_t(b | (b << BANK_EXT_WRITE_SHIFT)));
}
void bank_13(uint16_t b) {
    pc::outw(pc::GC_INDEX, uint16_t(GC_BANK | (uint8_t(b << GC_BANK_SHIFT) << DATA_SHIFT)));
}
void bank_14(uint16_t b) {
    pc::outb(pc::GC_INDEX, pc::GC_MISC);
    pc::outb(pc::GC_DATA, uint8_t(pc::inb(pc::GC_DATA) | GC_MISC_64K_WINDOW));
    pc::outb(pc::SC_INDEX, SC_BANK_MODE);
    (void)pc::inb(pc::SC_DATA);  // reading it switches the bank registers to their new meaning
    pc::outb(pc::SC_INDEX, SC_BANK);
    pc::outb(pc::SC_DATA, uint8_t(b ^ SC_BANK_XOR));
}

void select_writer(uint8_t id) {
    g_writer_id = id;
    g_proc_writer = id == GIF_WRITER_PROC;
    g_banked = id >= GIF_WRITER_BANKED_FIRST && id <= GIF_WRITER_BANKED_LAST;
    g_bank_switch = nullptr;
    switch (id) {
        case GIF_WRITER_PLANAR16: g_span = span_of<write_planar16>; break;
        case GIF_WRITER_MODE13: g_span = span_of<write_mode13>; break;
        case GIF_WRITER_MODEX: g_span = span_modex; break;
        case GIF_WRITER_PROC: g_span = span_proc; break;
        case GIF_WRITER_BANK_SELECT_ENABLE: g_bank_switch = bank_10; break;
        case GIF_WRITER_BANK_SELECT: g_bank_switch = bank_11; break;
        case GIF_WRITER_BANK_EXTENDED: g_bank_switch = bank_12; break;
        case GIF_WRITER_BANK_GC: g_bank_switch = bank_13; break;
        case GIF_WRITER_BANK_SEQUENCER: g_bank_switch = bank_14; break;
        default: g_span = span_of<write_bios>; break;  // 255 and values without a meaning
    }
    if (g_banked) g_span = span_of<write_banked>;
}

// The screen's line width from the BIOS data: text columns, which mode
// setting makes the bytes per line; SVGA modes count 8-pixel columns.
uint32_t line_width() {
    uint32_t l = pc::peek16(pc::BDA_SEG, pc::BDA_COLUMNS);
    if (pc::peek8(pc::BDA_SEG, pc::BDA_VIDEO_MODE) > BIOS_LAST_STANDARD_MODE) l *= SVGA_COLUMN_PIXELS;
    return l;
}

void bios_set_mode(uint16_t mode) {
    pc::Regs r;
    r.ax = mode;
    pc::intr(BIOS_VIDEO_INT, r);
}

// --- input ----------------------------------------------------------------------------

// Where the file's bytes come from, in pieces of at most BUFFER_BYTES.
using Fill = std::function<size_t(uint8_t* buf, size_t max)>;

class ByteReader {
public:
    explicit ByteReader(Fill fill) : fill_(std::move(fill)), buf_(BUFFER_BYTES) {}
    bool get(uint8_t& b) {
        if (pos_ == len_ && !refill()) return false;
        b = buf_[pos_++];
        return true;
    }
    // Reads up to n bytes; returns how many arrived.
    size_t read(uint8_t* dst, size_t n) {
        size_t got = 0;
        while (got < n && (pos_ < len_ || refill())) {
            const size_t take = std::min(n - got, len_ - pos_);
            std::memcpy(dst + got, buf_.data() + pos_, take);
            pos_ += take;
            got += take;
        }
        return got;
    }
    bool skip(size_t n) {
        for (uint8_t b; n > 0; --n)
            if (!get(b)) return false;
        return true;
    }

private:
    bool refill() {
        if (eof_) return false;
        len_ = fill_(buf_.data(), buf_.size());
        pos_ = 0;
        eof_ = len_ == 0;
        return !eof_;
    }
    Fill fill_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
};

// LZW codes, least significant bit first, from the image's sub-blocks. Whole
// sub-blocks are gathered into the block buffer, and codes are cut from a
// 64-bit word that takes up to eight bytes of it at a time. The bits of the
// word above the count are zero or the very stream bits that belong there (a
// word load brings a few bits more than it counts), so bytes OR-ed in later
// land on equal bits.
class CodeReader {
public:
    explicit CodeReader(ByteReader& in) : in_(in) {}
    // False when the data end (zero-length sub-block or end of file).
    bool code(unsigned width, unsigned& c) {
        if (bits_ < width && !refill(width)) return false;
        c = unsigned(acc_) & ((1u << width) - 1);
        acc_ >>= width;
        bits_ -= width;
        return true;
    }

private:
    static constexpr unsigned WORD_BITS = 64;
    // At least `width` bits in the word; false if the data end first.
    bool refill(unsigned width) {
        if (len_ - pos_ >= sizeof(uint64_t)) {
            uint64_t word;
            std::memcpy(&word, g_block + pos_, sizeof word);
            acc_ |= word << bits_;
            const unsigned bytes = (WORD_BITS - 1 - bits_) / BITS_PER_BYTE;
            pos_ += bytes;
            bits_ += bytes * BITS_PER_BYTE;
            return true;
        }
        while (bits_ < width) {
            if (pos_ == len_ && !fill_block()) return false;
            acc_ |= uint64_t(g_block[pos_++]) << bits_;
            bits_ += BITS_PER_BYTE;
        }
        return true;
    }
    // Appends sub-blocks while one more surely fits; false if none came.
    bool fill_block() {
        pos_ = len_ = 0;
        while (!ended_ && len_ <= BUFFER_BYTES - MAX_SUB_BLOCK) {
            uint8_t n;
            if (!in_.get(n) || n == 0) {
                ended_ = true;
                break;
            }
            const size_t got = in_.read(g_block + len_, n);
            len_ += got;
            ended_ = got < n;  // the file ended inside the sub-block
        }
        return len_ > 0;
    }
    ByteReader& in_;
    size_t pos_ = 0, len_ = 0;
    bool ended_ = false;
    uint64_t acc_ = 0;
    unsigned bits_ = 0;
};

// --- pixel position ------------------------------------------------------------------------

constexpr int INTERLACE_PASSES = 4;
constexpr uint8_t PASS_START[INTERLACE_PASSES] = {0, 4, 2, 1};
constexpr uint8_t PASS_STEP[INTERLACE_PASSES] = {8, 8, 4, 2};

// Where the next pixels go. Strings arrive as runs, which are cut at row
// ends; the row (and the interlace pass) changes only there.
class Cursor {
public:
    Cursor(const GifImageInfo& im, int16_t xofs, int16_t yofs)
        : left_(im.Left), right_(uint32_t(im.Left) + im.Width), top_(im.Top),
          bottom_(uint32_t(im.Top) + im.Height), interlaced_(im.Interlaced), x_(im.Left), y_(im.Top),
          rows_left_(im.Width == 0 ? 0 : im.Height), xofs_(xofs), yofs_(yofs) {}
    bool complete() const { return rows_left_ == 0; }
    // Pixels beyond the image are dropped.
    void put(const uint8_t* px, size_t n) {
        while (n > 0 && rows_left_ > 0) {
            const size_t take = std::min<size_t>(n, right_ - x_);
            g_span(uint16_t(x_ + xofs_), uint16_t(y_ + yofs_), px, take);
            px += take;
            n -= take;
            x_ += uint32_t(take);
            if (x_ == right_) next_row();
        }
    }

private:
    void next_row() {
        x_ = left_;
        --rows_left_;
        if (!interlaced_) {
            ++y_;
            return;
        }
        y_ += PASS_STEP[pass_];
        while (y_ >= bottom_ && pass_ + 1 < INTERLACE_PASSES) {
            ++pass_;
            y_ = top_ + PASS_START[pass_];
        }
    }
    uint32_t left_, right_, top_, bottom_;
    bool interlaced_;
    uint32_t x_, y_;
    int pass_ = 0;
    uint32_t rows_left_;
    int32_t xofs_, yofs_;
};

// --- decoder -------------------------------------------------------------------------------

enum class DecodeEnd { end_code, stopped, data_ended };

bool esc_pressed() {
    if (!KeysPressed()) return false;
    return uint8_t(GetKey()) == KEY_ESC;  // any other key is read and dropped
}

// Copies the n >= 1 pixels at src to dst, front to back, in COPY_CHUNK
// pieces; each piece is read before it is written, so src + n <= dst is all
// that matters (what a piece reads beyond the string is written over later).
inline void copy_string(uint8_t* dst, const uint8_t* src, size_t n) {
    size_t done = 0;
    do {
        uint8_t piece[COPY_CHUNK];
        std::memcpy(piece, src + done, COPY_CHUNK);
        std::memcpy(dst + done, piece, COPY_CHUNK);
        done += COPY_CHUNK;
    } while (done < n);
}

// Writes the string of entry c (len pixels) back to front along the
// prefixes: for an entry whose place in the stream has been moved out.
// Each entry is one longer than its prefix, so len - 1 steps end on a literal.
void walk_string(unsigned c, uint8_t* s, size_t len) {
    for (size_t pos = len - 1; pos > 0; --pos) {
        s[pos] = g_suffix[c];
        c = g_prefix[c];
    }
    s[0] = g_root[c];
}

// The decoded stream of one image: strings are appended at `end`, and the
// pixels from `handed` to `end` are not yet at the cursor. They go there in
// long runs: before each key poll (so a stop leaves exactly the pixels of
// the codes before it drawn), when the stream is moved up, and at the end.
struct Stream {
    Cursor& out;
    uint8_t* end = g_stream;
    uint8_t* handed = g_stream;
    void hand_over() {
        out.put(handed, size_t(end - handed));
        handed = end;
    }
    bool has_room() const { return size_t(g_stream + STREAM_BYTES - end) >= LONGEST_STRING; }
    // Keeps the last STREAM_KEPT pixels at the front; the entries first ..
    // last - 1 that pointed into what is dropped lose their place.
    void move_up(unsigned first, unsigned last, uint8_t*& old_string) {
        hand_over();
        const size_t shift = size_t(end - g_stream) - STREAM_KEPT;
        std::memmove(g_stream, g_stream + shift, STREAM_KEPT);
        const uint8_t* kept = g_stream + shift;
        for (unsigned i = first; i < last; ++i)
            g_string[i] = g_string[i] != nullptr && g_string[i] >= kept ? g_string[i] - shift : nullptr;
        old_string -= shift;  // the last string is always kept
        end = handed = g_stream + STREAM_KEPT;
    }
};

// Decodes the codes into the stream until the end code, a corrupt code, the
// end of the data or Esc. `mask` keeps literals inside the colour table.
DecodeEnd decode_codes(CodeReader& codes, Stream& stream, unsigned min_size, uint8_t mask) {
    const unsigned clear = 1u << min_size, first_entry = clear + 2;
    for (unsigned i = 0; i < clear; ++i) {
        g_root[i] = uint8_t(i & mask);
        g_string[i] = g_root + i;
        g_length[i] = 1;
    }
    unsigned width = min_size + 1, limit = 1u << width, next_free = first_entry;
    unsigned old = 0;
    uint8_t* old_string = nullptr;
    size_t old_len = 0;  // 0: no string since the last clear
    unsigned until_key_poll = KEY_POLL_CODES;
    // The codes since the last key check get theirs when the decode ends, so
    // a key typed during a short decode is read too (and Esc still stops it).
    auto last_check = [&](DecodeEnd end) {
        if (until_key_poll == KEY_POLL_CODES) return end;
        stream.hand_over();
        return esc_pressed() ? DecodeEnd::stopped : end;
    };
    for (unsigned c; codes.code(width, c);) {
        if (c == clear) {
            width = min_size + 1;
            limit = 1u << width;
            next_free = first_entry;
            old_len = 0;
        } else if (c == clear + 1) {
            return last_check(DecodeEnd::end_code);
        } else {
            if (!stream.has_room()) stream.move_up(first_entry, next_free, old_string);
            uint8_t* s = stream.end;
            size_t len;
            // Straight after a clear next_free is first_entry, so only a literal passes here.
            if (c < next_free) {
                len = g_length[c];
                if (g_string[c] != nullptr)
                    copy_string(s, g_string[c], len);
                else
                    walk_string(c, s, len);
            } else if (c == next_free && old_len != 0) {  // the last string and its own first pixel
                copy_string(s, old_string, old_len);
                s[old_len] = s[0];
                len = old_len + 1;
            } else {
                return last_check(DecodeEnd::data_ended);  // not yet defined
            }
            if (old_len != 0 && next_free < MAX_CODES) {
                g_string[next_free] = old_string;  // followed in the stream by s[0]
                g_length[next_free] = uint16_t(old_len + 1);
                g_prefix[next_free] = uint16_t(old);
                g_suffix[next_free] = s[0];
                if (++next_free >= limit && width < MAX_CODE_BITS) {
                    ++width;
                    limit <<= 1;
                }
            }
            old = c;
            old_string = s;
            old_len = len;
            stream.end = s + len;
        }
        if (--until_key_poll == 0) {
            until_key_poll = KEY_POLL_CODES;
            stream.hand_over();
            if (esc_pressed()) return DecodeEnd::stopped;
        }
    }
    return last_check(DecodeEnd::data_ended);
}

// Decodes the LZW stream; `mask` keeps literals inside the colour table.
DecodeEnd decode(ByteReader& in, Cursor& out, uint8_t mask) {
    uint8_t min_size;
    if (!in.get(min_size) || min_size < MIN_CODE_SIZE_LOW || min_size > MIN_CODE_SIZE_HIGH)
        return DecodeEnd::data_ended;
    CodeReader codes(in);
    Stream stream{out};
    const DecodeEnd end = decode_codes(codes, stream, min_size, mask);
    stream.hand_over();
    return end;
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Reads a colour table of `colours` entries into GifPalette (8-bit values).
void read_table(ByteReader& in, unsigned colours) {
    std::memset(GifPalette, 0, sizeof GifPalette);
    in.read(GifPalette, RGB_BYTES * colours);
}

// Skips extension blocks up to the image descriptor; false if none follows.
bool find_descriptor(ByteReader& in, uint8_t (&d)[DESCRIPTOR_BYTES]) {
    for (uint8_t intro; in.get(intro);) {
        if (intro == IMAGE_SEPARATOR) {
            d[0] = intro;
            return in.read(d + 1, DESCRIPTOR_BYTES - 1) == DESCRIPTOR_BYTES - 1;
        }
        if (intro != EXTENSION_INTRODUCER) return false;
        uint8_t label, len;
        if (!in.get(label)) return false;
        do {
            if (!in.get(len) || !in.skip(len)) return false;
        } while (len != 0);
    }
    return false;
}

int16_t decode_gif(ByteReader& in, uint16_t mode_before, uint16_t mode_after, uint8_t writer,
                   uint8_t pal_mode, int16_t xofs, int16_t yofs) {
    GifHeader = GifHeaderInfo{};
    std::memset(GifPalette, 0, sizeof GifPalette);
    uint8_t h[HEADER_BYTES];
    if (in.read(h, HEADER_BYTES) < HEADER_BYTES || std::memcmp(h, "GIF", SIGNATURE_CHECKED) != 0)
        return GIF_BAD_HEADER;
    std::memcpy(GifHeader.Signature, h, sizeof GifHeader.Signature);
    GifHeader.ScreenWidth = le16(h + HEADER_SCREEN_WIDTH);
    GifHeader.ScreenHeight = le16(h + HEADER_SCREEN_HEIGHT);
    GifHeader.Flags = h[HEADER_FLAGS];
    GifHeader.Background = h[HEADER_BACKGROUND];
    GifHeader.Aspect = h[HEADER_ASPECT];
    GifHeader.GlobalTable = GifHeader.Flags & FLAG_TABLE;
    GifHeader.BitsPerPixel = uint8_t((GifHeader.Flags & FLAG_TABLE_BITS) + 1);
    GifHeader.ColorResolution =
        uint8_t(((GifHeader.Flags >> FLAG_RESOLUTION_SHIFT) & FLAG_RESOLUTION_BITS) + 1);
    GifHeader.ColorCount = uint16_t(1u << GifHeader.BitsPerPixel);
    if (GifHeader.GlobalTable) read_table(in, GifHeader.ColorCount);

    uint8_t d[DESCRIPTOR_BYTES];
    const bool found = find_descriptor(in, d);
    GifImage = GifImageInfo{};
    if (found) {
        const uint8_t flags = d[DESCRIPTOR_FLAGS];
        GifImage = {le16(d + DESCRIPTOR_LEFT), le16(d + DESCRIPTOR_TOP), le16(d + DESCRIPTOR_WIDTH),
                    le16(d + DESCRIPTOR_HEIGHT), flags, bool(flags & FLAG_INTERLACE), bool(flags & FLAG_TABLE),
                    uint8_t((flags & FLAG_TABLE_BITS) + 1)};
        if (GifImage.LocalTable) read_table(in, 1u << GifImage.LocalBits);
    }
    for (uint8_t& v : GifPalette) v >>= PALETTE_TO_6_BITS;
    if (!found) return GIF_NO_IMAGE;

    Cursor cursor(GifImage, xofs, yofs);
    if (mode_before != 0) bios_set_mode(mode_before);
    if (pal_mode == GIF_PAL_BLACK) GifBlackPalette();
    if (writer != GIF_WRITER_KEEP) SetGifWriter(writer);
    if (pal_mode == GIF_PAL_SET) SetGifPalette(GifPalette);
    g_line = line_width();
    const unsigned bits = GifImage.LocalTable ? GifImage.LocalBits : GifHeader.BitsPerPixel;
    const DecodeEnd end = decode(in, cursor, uint8_t((1u << bits) - 1));
    if (mode_after != 0 && mode_after != mode_before) bios_set_mode(mode_after);
    // A stream that ends without its end code still counts when every pixel arrived.
    const bool whole = end == DecodeEnd::end_code || (end == DecodeEnd::data_ended && cursor.complete());
    return whole ? GIF_DECODED : GIF_INTERRUPTED;
}

struct WriterAtStart {
    WriterAtStart() { select_writer(GIF_WRITER_BIOS); }
} g_writer_at_start;

}  // namespace

int16_t LoadGIFImage(std::span<const uint8_t> file, uint16_t ModeBefore, uint16_t ModeAfter, uint8_t Writer,
                     uint8_t PalMode, int16_t XOfs, int16_t YOfs) {
    size_t pos = 0;
    try {
        ByteReader in([&](uint8_t* buf, size_t max) {
            const size_t n = std::min(max, file.size() - pos);
            std::memcpy(buf, file.data() + pos, n);
            pos += n;
            return n;
        });
        return decode_gif(in, ModeBefore, ModeAfter, Writer, PalMode, XOfs, YOfs);
    } catch (const std::bad_alloc&) {
        return GIF_INTERRUPTED;
    }
}

int16_t LoadGIF(const std::string& name, uint16_t ModeBefore, uint16_t ModeAfter, uint8_t Writer,
                uint8_t PalMode, int16_t XOfs, int16_t YOfs) {
    pc::File f;
    if (pc::file_open_read(f, name) != pc::DosError::ok) {
        const size_t cut = name.rfind('\\');
        if (cut == std::string::npos || pc::file_open_read(f, name.substr(cut + 1)) != pc::DosError::ok)
            return GIF_CANNOT_OPEN;
    }
    int16_t result = GIF_INTERRUPTED;
    try {
        ByteReader in([&](uint8_t* buf, size_t max) {
            size_t got = 0;
            // A read error ends the data like the end of the file does.
            if (pc::dos_read(f.handle, buf, max, got) != pc::DosError::ok) return size_t(0);
            return got;
        });
        result = decode_gif(in, ModeBefore, ModeAfter, Writer, PalMode, XOfs, YOfs);
    } catch (const std::bad_alloc&) {
        result = GIF_INTERRUPTED;
    }
    pc::file_close(f);
    return result;
}

void SetGifWriter(uint8_t Writer) {
    select_writer(Writer);
}

void SetGifPalette(std::span<const uint8_t> pal) {
    const uint16_t status = uint16_t(pc::peek16(pc::BDA_SEG, pc::BDA_CRTC_PORT) + STATUS_FROM_CRTC);
    while (!(pc::inb(status) & pc::STATUS_VRETRACE)) {}
    while (pc::inb(status) & pc::STATUS_VRETRACE) {}
    pc::outb(pc::DAC_PIXEL_MASK, DAC_ALL_BITS);
    const size_t entries = std::min<size_t>(pal.size() / RGB_BYTES, DAC_LAST_ENTRY + 1);
    for (int i = DAC_LAST_ENTRY; i >= 1; --i) {  // entry 0 is left alone
        if (size_t(i) >= entries) continue;
        pc::outb(pc::DAC_WRITE_INDEX, uint8_t(i));
        for (size_t k = 0; k < RGB_BYTES; ++k) pc::outb(pc::DAC_DATA, pal[RGB_BYTES * i + k]);
    }
}

void GetGifPalette(std::span<uint8_t> dest) {
    std::memcpy(dest.data(), GifPalette, std::min(dest.size(), sizeof GifPalette));
}

void GifBlackPalette() {
    pc::outb(pc::DAC_PIXEL_MASK, DAC_ALL_BITS);
    for (int i = DAC_LAST_ENTRY; i >= 1; --i) {
        pc::outb(pc::DAC_WRITE_INDEX, uint8_t(i));
        for (size_t k = 0; k < RGB_BYTES; ++k) pc::outb(pc::DAC_DATA, 0);
    }
}
