// pageconv: converts a GIF picture into an SCR screen file for one Mode X
// mode and virtual width.
//
//   pageconv [mode] [width] [gif-filename]
//
// Arguments are taken from the left: the first as the mode only if it is a
// number 0..11, the next as the width only if it is a number 320..1023, the
// next as the file only if NAME.GIF exists and is not empty. Whatever is
// missing is asked for on the console. The picture is decoded straight into
// video memory at offset 0, shown until a key is pressed (the key stays in
// the keyboard buffer), and the four planes with the palette are written to
// NAME.SCR. The file's rows are the GIF's logical screen height, but never
// more than one plane of video memory holds at that width (B x R stays
// within 16 bits, as the SCR format requires).
//
// `pageconv --help` (or -h) shows the same help as `pageconv ?`.
//
// Exit codes: 0 converted (or help shown); 1 nothing converted because the
// console input ended before every question was answered or the picture
// could not be decoded; the run-time layer's codes for a range error at a
// prompt or an I/O error while writing.
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_FileIO.h"
#include "X_Gif.h"
#include "X_Keys.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int EXIT_CONVERTED = 0;
constexpr int EXIT_NOT_CONVERTED = 1;

constexpr long MAX_MODE = 11;  // the modes a converted screen is made for
constexpr long MIN_WIDTH = 320;
constexpr long MAX_WIDTH = 1023;
constexpr Word WIDTH_STEP = 4;
// What the prompts' variables hold: the mode is a byte, the width a word.
constexpr long MODE_VARIABLE_MAX = 255;
constexpr long WIDTH_VARIABLE_MAX = 65535;

// The first bytes of a GIF file: signature, logical screen descriptor.
constexpr int GIF_HEAD_BYTES = 18;
constexpr int GIF_SCREEN_HEIGHT_LOW = 8;
constexpr int GIF_SCREEN_HEIGHT_HIGH = 9;
constexpr int BITS_PER_BYTE = 8;
constexpr Word PLANE_BYTES = 65535;  // the largest B x R an SCR file holds

const std::array<const char*, 6> MODE_LIST = {
    " 0  = 320 x 200     1  = 320 x 240  ", " 2  = 360 x 200     3  = 360 x 240  ",
    " 4  = 376 x 282     5  = 320 x 400  ", " 6  = 320 x 480     7  = 360 x 400  ",
    " 8  = 360 x 480     9  = 360 x 360  ", "10  = 376 x 308    11  = 376 x 564  ",
};

void say(const std::string& s = {}) { pc::console_write_line(s); }

// The console input ended: there is nobody left to answer the questions.
[[noreturn]] void input_ended() {
    say();
    say("No more input - nothing converted.");
    pc::program_exit(EXIT_NOT_CONVERTED);
}

std::string read_answer() {
    std::string line;
    if (!pc::console_read_line(line)) input_ended();
    return line;
}

// The whole text as a decimal number (surrounding blanks allowed); a number
// too long for a long is held as the nearest long, so it stays out of range.
std::optional<long> as_number(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const size_t last = text.find_last_not_of(' ');
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+') ++begin;
    long value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ptr != end || begin == end) return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        return *begin == '-' ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
    if (ec != std::errc()) return std::nullopt;
    return value;
}

// A number read at a prompt into a variable of 0..max; a number outside is
// a range error, anything that is no number is asked for again.
std::optional<long> prompt_number(long variable_max) {
    const std::string answer = read_answer();
    const std::optional<long> n = as_number(answer);
    if (n && (*n < 0 || *n > variable_max)) throw pc::RangeError(answer);
    return n;
}

bool in_range(const std::optional<long>& n, long lo, long hi) { return n && *n >= lo && *n <= hi; }

bool gif_exists(const std::string& name) { return GetFileSize(ForceExt(name, "GIF")) > 0; }

const std::array<const char*, 6> TITLE = {
    "PLANOR  Mode X graphics library for C++",
    "Gif-to-Scr-Converter.   SCR-format see doc of unit X_Bitmap",
    "",
    "pageconv ?     for help",
    "   Ctrl+Break to abort every time.",
    "",
};
constexpr const char* USAGE = "usage : pageconv [mode] [width] [gif-filename]";

void title() {
    for (const char* line : TITLE) say(line);
}

// What `pageconv ?` shows, as one text for --help (which does not start the
// machine).
std::string help_text() {
    std::string text;
    for (const char* line : TITLE) text += std::string(line) + "\n";
    return text + USAGE + "\n";
}

Word ask_mode() {
    say("! All Modes with 256 Color ! >360...-Modes only on Multisync.");
    say();
    for (const char* line : MODE_LIST) say(line);
    for (;;) {
        pc::console_write("Which Mode ?");
        const std::optional<long> n = prompt_number(MODE_VARIABLE_MAX);
        if (n && *n <= MAX_MODE) return Word(*n);
    }
}

Word ask_width() {
    for (;;) {
        say("Logical Screen_Width: ");
        const std::optional<long> n = prompt_number(WIDTH_VARIABLE_MAX);
        if (in_range(n, MIN_WIDTH, MAX_WIDTH)) return Word(*n);
    }
}

std::string ask_file() {
    say("Gif-File :");
    for (;;) {
        const std::string name = read_answer();
        if (gif_exists(name)) return name;
        say("File not found !");
        pc::console_write("Gif-File :");
    }
}

// Rows of the GIF's logical screen, read again from the file's head.
Word logical_screen_height(const std::string& gif) {
    File f;
    if (!OpenRead(f, gif)) return 0;
    std::array<uint8_t, GIF_HEAD_BYTES> head{};
    for (auto& b : head) b = ReadByte(f);
    CloseFile(f);
    return Word(head[GIF_SCREEN_HEIGHT_LOW] | (head[GIF_SCREEN_HEIGHT_HIGH] << BITS_PER_BYTE));
}

// Waits until a key is waiting, without taking it.
void wait_for_key() {
    while (!KeysPressed()) {
    }
}

int convert(Word mode, Word width, const std::string& gif) {
    x_set_mode(mode, width);
    x_clear_vram();
    const int16_t result = LoadGIF(gif, 0, 0, GIF_WRITER_MODEX, GIF_PAL_SET, 0, 0);
    if (result != GIF_DECODED) {
        x_text_mode();
        say("Not a valid Gif-File or interrupted with ESC.");
        return EXIT_NOT_CONVERTED;
    }
    // Video memory holds at most one plane's worth of rows; an SCR file
    // cannot describe more (B x R fits 16 bits).
    const Word rows = std::min<Word>(logical_screen_height(gif), Word(PLANE_BYTES / BytesPerLine));
    std::array<uint8_t, GIF_PALETTE_BYTES> pal{};
    GetGifPalette(pal);
    const std::string scr = ForceExt(gif, "SCR");
    SaveSCR(scr, pal, rows);
    wait_for_key();
    x_text_mode();
    say("Saved as <" + scr + "> with " + std::to_string(width) + "x" + std::to_string(rows) +
        " pixel + local palette.");
    return EXIT_CONVERTED;
}

int pageconv() {
    title();
    for (int i = 1; i <= pc::param_count(); ++i) {
        if (pc::param_str(i).find('?') != std::string::npos) {
            say(USAGE);
            return EXIT_CONVERTED;
        }
    }
    int arg = 1;
    std::optional<Word> mode, width;
    std::string gif;
    if (in_range(as_number(pc::param_str(arg)), 0, MAX_MODE)) mode = Word(*as_number(pc::param_str(arg++)));
    if (in_range(as_number(pc::param_str(arg)), MIN_WIDTH, MAX_WIDTH))
        width = Word(*as_number(pc::param_str(arg++)));
    if (arg <= pc::param_count() && gif_exists(pc::param_str(arg))) gif = ForceExt(pc::param_str(arg), "GIF");

    if (!mode) mode = ask_mode();
    if (!width) width = ask_width();
    if (gif.empty()) gif = ForceExt(ask_file(), "GIF");
    const Word rounded = Word((*width + WIDTH_STEP - 1) / WIDTH_STEP * WIDTH_STEP);
    return convert(*mode, rounded, gif);
}

}  // namespace

int main(int argc, char** argv) {
    if (pc::answer_help(argc, argv, help_text())) return 0;
    return pc::run_program(argc, argv, pageconv);
}
