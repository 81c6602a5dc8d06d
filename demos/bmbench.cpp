// bmbench: how many bitmaps per second each drawing form of X_Bitmap draws.
//
//   bmbench [file.pbm]
//
// One PBM (the named one if it exists, else the first *.pbm of the current
// folder) is drawn at random places, each form until a key is pressed: masked
// PBM, compiled CBM, masked IBM, opaque PBM, opaque IBM. Then the table of
// times, counts, rates and sizes is printed in text mode, with the results of
// other machines from "Bitmap_D.dat" when it is in the current folder.
//
// Times are the time of day in hundredths of a second, so they come from the
// machine's clock: real time in the window, the machine's own clock headless.
// That clock charges the bus time a draw takes (a video-memory byte 100 ns, a
// port access 1 us), so its rates show how many bytes each form writes. What
// a draw costs on the computer running the machine is shown after the
// statistics: the host time per draw of each form.
//
// Exit codes: 0 after the table; 1 when there is no PBM file.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_FileIO.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_NO_BITMAP = 1;
constexpr int EXIT_BROKEN_BITMAP = 2;

constexpr Word MODE_360X480 = 8;
constexpr Word VIRTUAL_WIDTH = 408;
constexpr uint8_t FONT_8X8 = 0;

constexpr int16_t TEXT_X = 20;
constexpr int16_t LABEL_X = 1;
constexpr int16_t LABEL_Y = 20;  // below the top of each band
constexpr int16_t MARGIN_X = 20;  // random x from here, this far from the right
constexpr int16_t MARGIN_Y = 10;  // random y from here, this far from the band's end

constexpr int TESTS = 5;
enum Test { PBM_MASKED, CBM, IBM_MASKED, PBM_OPAQUE, IBM_OPAQUE };
// Rows of the table, in the order they are printed.
constexpr std::array<Test, TESTS> ROW_ORDER = {PBM_MASKED, PBM_OPAQUE, CBM, IBM_MASKED, IBM_OPAQUE};

constexpr uint8_t EXTENDED_KEY = 0;  // a key that reads as 0, then its scan code
constexpr double HUNDREDTHS = 100.0;
constexpr double PERCENT = 100.0;
constexpr size_t PBM_COUNTED_FROM = 4;  // zero bytes are counted from here to the end

// Column widths of the table and the statistics line.
constexpr size_t TIME_WIDTH = 6;
constexpr size_t COUNT_WIDTH = 10;
constexpr size_t RATE_WIDTH = 7;
constexpr size_t PERCENT_WIDTH = 3;
constexpr size_t MEMORY_WIDTH = 6;
constexpr size_t DIMENSION_WIDTH = 2;
constexpr size_t SHARE_WIDTH = 2;

struct Bitmaps {
    std::vector<uint8_t> pbm, cbm, ibm;
    uint16_t pbm_size = 0, cbm_size = 0, ibm_size = 0;
    uint16_t w = 0, h = 0;
};

struct Results {
    std::array<int32_t, TESTS> hundredths{};
    std::array<int32_t, TESTS> count{};
    std::array<double, TESTS> host_ns{};  // host time spent in the draws
};
using HostClock = std::chrono::steady_clock;
constexpr double NS_PER_US = 1000.0;
constexpr size_t HOST_TIME_WIDTH = 9;
constexpr int HOST_TIME_DECIMALS = 3;

void say(const std::string& utf8) { pc::console_write(pc::utf8_to_cp437(utf8)); }
void say_line(const std::string& utf8 = {}) { pc::console_write_line(pc::utf8_to_cp437(utf8)); }

// The named file if it exists as given and is not empty, else the first
// *.pbm of the current folder that is not empty either (an empty file holds
// no bitmap to measure); empty when there is none.
std::string choose_bitmap() {
    if (pc::param_count() >= 1 && GetFileSize(pc::param_str(1)) > 0) return pc::param_str(1);
    pc::DosSearch search;
    pc::DosFindEntry entry;
    for (pc::DosError e = pc::dos_find_first("*.pbm", 0, search, entry); e == pc::DosError::ok;
         e = pc::dos_find_next(search, entry))
        if (entry.size > 0) return entry.name;
    return {};
}

Bitmaps load_bitmaps(const std::string& file) {
    Bitmaps b;
    std::string name = file;
    b.pbm.assign(size_t(GetFileSize(name)), 0);
    LoadPBM(name, b.pbm);
    b.pbm_size = PBMSize(b.pbm);
    b.ibm_size = IBMSize(b.pbm);
    b.ibm.assign(b.ibm_size, 0);
    PBMtoIBM(b.pbm, b.ibm);
    b.cbm_size = CBMSize(BytesPerLine, b.pbm);
    b.cbm.assign(b.cbm_size, 0);
    PBMtoCBM(BytesPerLine, b.pbm, b.cbm);
    PBMDim(b.pbm, b.w, b.h);
    return b;
}

void draw_labels() {
    const int16_t third = int16_t(GetMaxY / 3);
    OutTextShadow(TEXT_X, int16_t(GetMaxY - LineHeight()), Gray5, Gray2, "Press any key to continue.");
    OutTextShadow(LABEL_X, LABEL_Y, Gray5, Gray2, "PBM:");
    OutTextShadow(LABEL_X, int16_t(third + LABEL_Y), Gray5, Gray2, "CBM:");
    OutTextShadow(LABEL_X, int16_t(2 * third + LABEL_Y), Gray5, Gray2, "IBM:");
}

void draw(Test t, Word x, Word y, const Bitmaps& b) {
    switch (t) {
        case PBM_MASKED: PutPBMMasked(x, y, b.pbm); break;
        case CBM: PutCBM(Integer(x), Integer(y), b.cbm); break;
        case IBM_MASKED: PutIBMMasked(x, y, b.ibm); break;
        case PBM_OPAQUE: PutPBM(x, y, b.pbm); break;
        case IBM_OPAQUE: PutIBM(x, y, b.ibm); break;
    }
}

Word band_of(Test t, Word third) {
    switch (t) {
        case CBM: return third;
        case IBM_MASKED:
        case IBM_OPAQUE: return Word(2 * third);
        default: return 0;
    }
}

// Draws at random places in the test's band until a key arrives, then takes it.
void run_test(Test t, const Bitmaps& b, Results& r) {
    const Word third = Word(GetMaxY / 3);
    // A bitmap too large for its band leaves no room: it is drawn at the
    // margin every time instead of at a random place.
    const int rx = std::max(0, int(GetMaxX) - int(b.w) - MARGIN_X);
    const int ry = std::max(0, int(third) - int(b.h) - MARGIN_Y);
    const int32_t start = pc::time_of_day_hundredths();
    int32_t count = 0;
    HostClock::duration host{};
    while (!KeysPressed()) {
        const Word x = Word(pc::Random(uint16_t(rx)) + MARGIN_X);
        const Word y = Word(pc::Random(uint16_t(ry)) + MARGIN_Y + band_of(t, third));
        const auto t0 = HostClock::now();
        draw(t, x, y, b);
        host += HostClock::now() - t0;
        ++count;
    }
    r.host_ns[t] = double(std::chrono::duration_cast<std::chrono::nanoseconds>(host).count());
    if (GetKey() == EXTENDED_KEY) GetKey();
    r.hundredths[t] = pc::time_of_day_hundredths() - start;
    r.count[t] = count;
}

std::string padded(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string number(long long v, size_t width) { return padded(std::to_string(v), width); }
// A real number rounded to a whole one, right-aligned.
std::string rounded(double v, size_t width) { return number(std::llround(v), width); }

double rate(const Results& r, Test t) {
    return r.hundredths[t] > 0 ? double(r.count[t]) / r.hundredths[t] * HUNDREDTHS : 0.0;
}

uint16_t memory_size(const Bitmaps& b, Test t) {
    switch (t) {
        case CBM: return b.cbm_size;
        case IBM_MASKED:
        case IBM_OPAQUE: return b.ibm_size;
        default: return b.pbm_size;
    }
}

const char* label(Test t) {
    switch (t) {
        case PBM_MASKED: return "PBM masked │";
        case PBM_OPAQUE: return "PBM        │";
        case CBM: return "CBM masked │";
        case IBM_MASKED: return "IBM masked │";
        default: return "IBM        │";
    }
}

void print_table(const Bitmaps& b, const Results& r) {
    say_line("     │ Time in sek-100 │ Count of Bitmaps │ Bitmap per sek │ memory size");
    say_line("─────┴─────┬───────────┼──────────────────┼────────────────┼──────────────");
    const double base = rate(r, PBM_MASKED);
    for (Test t : ROW_ORDER) {
        const double relative = base > 0 ? PERCENT * rate(r, t) / base : 0.0;
        const uint16_t size = memory_size(b, t);
        const long share = b.pbm_size ? long(size) * long(PERCENT) / b.pbm_size : 0;
        say_line(std::string(label(t)) + number(r.hundredths[t], TIME_WIDTH) + "     │" +
                 number(r.count[t], COUNT_WIDTH) + "        │" + rounded(rate(r, t), RATE_WIDTH) + " (" +
                 rounded(relative, PERCENT_WIDTH) + "%)  │" + number(size, MEMORY_WIDTH) + " (" +
                 number(share, PERCENT_WIDTH) + "%)");
    }
}

void print_statistics(const Bitmaps& b) {
    long zeros = 0;
    for (size_t i = PBM_COUNTED_FROM; i < b.pbm_size && i < b.pbm.size(); ++i) zeros += b.pbm[i] == 0;
    const double share = b.pbm_size ? PERCENT * double(zeros) / b.pbm_size : 0.0;
    say_line();
    say_line("Bitmap size : " + number(b.w, DIMENSION_WIDTH) + "x" + number(b.h, DIMENSION_WIDTH) + "  with " +
             std::to_string(zeros) + " (" + rounded(share, SHARE_WIDTH) + "%) transparent pixel.");
    say_line();
}

// What each form costs here: host time per draw, and relative to the masked PBM.
void print_host_times(const Results& r) {
    auto per_draw_us = [&](Test t) { return r.count[t] > 0 ? r.host_ns[t] / r.count[t] / NS_PER_US : 0.0; };
    say_line("Host time per draw on this computer (the table counts the machine's bus time):");
    const double base = per_draw_us(PBM_MASKED);
    for (Test t : ROW_ORDER) {
        char us[32];
        std::snprintf(us, sizeof us, "%*.*f", int(HOST_TIME_WIDTH), HOST_TIME_DECIMALS, per_draw_us(t));
        const double relative = base > 0 ? PERCENT * per_draw_us(t) / base : 0.0;
        say_line(std::string(label(t)) + us + " µs (" + rounded(relative, PERCENT_WIDTH) + "%)");
    }
    say_line();
}

// Other machines' results, printed line by line as the file has them.
void print_other_results() {
    File f;
    if (!OpenRead(f, "Bitmap_D.dat")) return;
    say("Other Results :                 PBM% (Bitmap per sek),   CBM% ,   VBM% ");
    while (!pc::file_eof(f)) {
        const std::string line = ReadLine(f);
        pc::console_write_line();
        pc::console_write(line);
    }
    CloseFile(f);
    pc::console_write_line();
}

int bmbench() {
    const std::string file = choose_bitmap();
    if (file.empty()) {
        say_line("None *.pbm-file found");
        return EXIT_NO_BITMAP;
    }
    x_set_mode(MODE_360X480, VIRTUAL_WIDTH);
    x_set_activ_start_addr(0, MaxScrollY);
    x_set_visible_start_addr(0, MaxScrollY);
    DefaultPalette();
    InitFonts();
    SetFont(FONT_8X8);
    draw_labels();
    Results r;
    {
        const Bitmaps b = load_bitmaps(file);
        // A file shorter than its header promises draws nothing: its rates
        // would measure no drawing at all.
        if (b.pbm.size() < b.pbm_size) {
            x_text_mode();
            say_line(file + ": the file ends inside the bitmap - nothing to measure.");
            return EXIT_BROKEN_BITMAP;
        }
        for (int t = 0; t < TESTS; ++t) run_test(Test(t), b, r);
        x_text_mode();
        print_table(b, r);
        print_statistics(b);
        print_host_times(r);
    }
    print_other_results();
    return EXIT_DONE;
}

}  // namespace

constexpr const char* USAGE =
    "usage : bmbench [pbm-filename]\n"
    "Draws the bitmap (without a name: the first *.pbm of the current folder)\n"
    "at random places in five forms, each until a key is pressed, then prints\n"
    "bitmaps per second and sizes, and the results of other machines from\n"
    "\"Bitmap_D.dat\".";

int main(int argc, char** argv) {
    if (pc::answer_help(argc, argv, pc::with_window_keys(USAGE))) return 0;
    return pc::run_program(argc, argv, bmbench);
}
