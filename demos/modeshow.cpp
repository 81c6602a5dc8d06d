// modeshow: lists the fourteen Mode X resolutions on the text screen, sets
// the one the user picks with a 400-pixel virtual screen and shows a test
// screen: a 50-pixel grid, all 256 colours of the default palette, a
// shadowed and a colour-coded text, and a status line with the mouse
// position, the colour under the mouse and the buttons. A key ends it.
//
// Invariants:
// - Every drawing on the test screen happens with the mouse cursor hidden,
//   so the cursor's saved background never goes stale.
// - The status line is drawn only when the mouse handler reported an event
//   (MouseMoved), never while the mouse rests.
// - The key that ends the program is left in the keyboard queue.
// - The program always ends in the video mode that was active at its start.
// - A line that is not a mode number, or a number x_set_mode refuses, never
//   leads to a graphics screen: the user is told in text mode and a key
//   ends the program.
#include <cctype>
#include <string>

#include "Planor.h"
#include "X_Box.h"
#include "X_Const.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "platform/dos/console.h"
#include "platform/cpu.h"
#include "platform/dos/runtime.h"

namespace {

// --- video BIOS (int 10h) ---
constexpr uint8_t INT_VIDEO = 0x10;
constexpr uint8_t VIDEO_SET_MODE = 0x00;  // AH; AL = mode
constexpr uint8_t VIDEO_GET_MODE = 0x0F;  // AH; returns AL = mode
constexpr uint8_t VIDEO_MODE_BITS = 0x7F;  // bit 7 of AL is the keep-memory flag

// --- the test screen ---
constexpr Word VIRTUAL_SCREEN_WIDTH = 400;
constexpr Word GRID_STEP = 50;

// Swatches: 6 rows of 42 colours (0..251), then the four greys in a column.
constexpr int SWATCH_ROWS = 6;
constexpr int SWATCH_COLUMNS = 42;
constexpr int SWATCH_PITCH_X = 8;
constexpr int SWATCH_WIDTH = 6;
constexpr int SWATCH_PITCH_Y = 19;
constexpr int SWATCH_TOP = 5;
constexpr int SWATCH_BOTTOM = 20;  // exclusive, relative to the row's pitch
constexpr int FIRST_GREY = 252;
constexpr int LAST_GREY = 255;
constexpr int GREY_SWATCH_X = 336;

// Status line fields: pixel widths the numbers are centred in.
constexpr Word STATUS_COORD_WIDTH = 40;
constexpr Word STATUS_COLOUR_WIDTH = 50;
constexpr int STATUS_ROWS_FROM_BOTTOM = 4;  // text rows above the bottom
constexpr int TEXT_LEFT = 10;
constexpr int STATUS_LEFT = 1;
constexpr Byte STATUS_BACKGROUND = 0;

const char* const HEADER = "! All Modes with 256 Color ! Some Modes only on Multisync.";
const char* const PROMPT = "Select Mode ?";
const char* const EXIT_TEXT = "Press any Key to Exit";

// A colour code of X_Text: the colour's text between the two marks.
std::string colour_code(const char* colour) {
    return std::string(1, char(COLOR_CODE_OPEN)) + colour + char(COLOR_CODE_CLOSE);
}

// "This is a test for me." with "is " in 23, "a " in 216, "test " back in the
// text colour (o is no number), "for " in 36 and "me." in 138.
std::string colour_sample() {
    return "This " + colour_code("23") + "is " + colour_code("216") + "a " + colour_code("o") +
           "test " + colour_code("36") + "for " + colour_code("138") + "me.";
}

uint8_t current_video_mode() {
    pc::Regs r;
    r.set_ah(VIDEO_GET_MODE);
    pc::intr(INT_VIDEO, r);
    return r.al() & VIDEO_MODE_BITS;
}

void set_video_mode(uint8_t mode) {
    pc::Regs r;
    r.set_ah(VIDEO_SET_MODE);
    r.set_al(mode);
    pc::intr(INT_VIDEO, r);
}

// "[ 8]   with  360x480 Pixel.    ": the entry of one mode in the list.
std::string mode_entry(Word mode) {
    Word width = 0, height = 0;
    x_get_mode_size(mode, width, height);
    std::string number = std::to_string(mode);
    if (number.size() < 2) number.insert(0, 2 - number.size(), ' ');
    return "[" + number + "]   with  " + std::to_string(width) + "x" + std::to_string(height) +
           " Pixel.    ";
}

// The header, then the modes two to a line.
void write_mode_list() {
    pc::console_write_line(HEADER);
    pc::console_write_line();
    for (Word m = 0; m <= x_max_mode(); ++m) {
        pc::console_write(mode_entry(m));
        if (m % 2 == 1) pc::console_write_line();
    }
}

std::string trim(const std::string& s) {
    size_t i = 0, end = s.size();
    while (i < end && std::isspace(uint8_t(s[i]))) ++i;
    while (end > i && std::isspace(uint8_t(s[end - 1]))) --end;
    return s.substr(i, end - i);
}

// A mode number as typed (already trimmed): decimal digits with an optional
// plus sign. Values that do not fit a Word become 0FFFFh, which x_set_mode
// refuses like any other number above 13.
bool parse_mode_number(const std::string& text, Word& number) {
    size_t i = 0;
    if (i < text.size() && text[i] == '+') ++i;
    if (i == text.size()) return false;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(uint8_t(text[i]))) return false;
        value = value * 10 + uint32_t(text[i] - '0');
        if (value > MODE_REFUSED) value = MODE_REFUSED;
    }
    number = Word(value);
    return true;
}

void wait_for_key() {
    while (!KeysPressed()) {
    }
}

// Bad input: say why in text mode and wait for a key (which stays unread).
void refuse(const std::string& why) {
    pc::console_write_line();  // the prompt's line may not have ended (piped input)
    pc::console_write_line(why + " Modes are 0 to " + std::to_string(x_max_mode()) + ".");
    pc::console_write_line(EXIT_TEXT);
    wait_for_key();
}

void draw_grid() {
    for (Word i = 1; i <= GetMaxX / GRID_STEP; ++i)
        Line(Word(GRID_STEP * i), 0, Word(GRID_STEP * i), Word(GetMaxY - 1), Gray5);
    for (Word i = 1; i <= GetMaxY / GRID_STEP; ++i)
        Line(0, Word(GRID_STEP * i), Word(GetMaxX - 1), Word(GRID_STEP * i), Gray5);
}

void draw_swatches() {
    for (int i = 0; i < SWATCH_ROWS; ++i)
        for (int j = 0; j < SWATCH_COLUMNS; ++j)
            box(Word(SWATCH_PITCH_X * j), Word(SWATCH_PITCH_Y * i + SWATCH_TOP),
                Word(SWATCH_PITCH_X * j + SWATCH_WIDTH), Word(SWATCH_PITCH_Y * i + SWATCH_BOTTOM),
                Word(SWATCH_COLUMNS * i + j));
    for (int c = FIRST_GREY; c <= LAST_GREY; ++c) {
        const int row = c - FIRST_GREY;
        box(GREY_SWATCH_X, Word(SWATCH_PITCH_Y * row + SWATCH_TOP), GREY_SWATCH_X + SWATCH_WIDTH,
            Word(SWATCH_PITCH_Y * row + SWATCH_BOTTOM), Word(c));
    }
}

void draw_texts() {
    const int line = LineHeight();
    const int w = TextWidth(EXIT_TEXT);
    OutTextShadow(int16_t(GetMaxX - w - 1), int16_t(GetMaxY - line - 1), Gray5, Gray2, EXIT_TEXT);
    OutColorText(TEXT_LEFT, int16_t(GetMaxY - 2 * line - 1), Gray5, Gray3, colour_sample());
}

// "(x,y) : colour  Status :buttons", each number centred in its field.
std::string status_text(Word x, Word y, Word buttons) {
    return "(" + CenterPad(IntStr(x), STATUS_COORD_WIDTH) + "," +
           CenterPad(IntStr(y), STATUS_COORD_WIDTH) + ") : " +
           CenterPad(IntStr(GetPixel(x, y)), STATUS_COLOUR_WIDTH) + "  Status :" +
           IntStr(buttons);
}

// Redraws the status line from the mouse state; the cursor is hidden while
// the colour under it is read and the line is drawn.
void draw_status_line() {
    WaitRetrace();
    HideMouse();
    const Word x = Mouse_X, y = Mouse_Y, buttons = ButtonStatus;
    const int line = LineHeight();
    const Word top = Word(GetMaxY - STATUS_ROWS_FROM_BOTTOM * line);
    box(STATUS_LEFT, top, GetMaxX, Word(GetMaxY - (STATUS_ROWS_FROM_BOTTOM - 1) * line), STATUS_BACKGROUND);
    OutText(STATUS_LEFT, int16_t(top), Gray5, status_text(x, y, buttons));
    ShowMouse();
    MouseMoved = false;
}

void show_test_screen() {
    x_clear_vram();
    DefaultPalette();
    InitFonts();
    SetFont(0);
    draw_grid();
    MyMouseInit();
    DefineMouseCursor(MyMouseForm, Gray5);
    draw_swatches();
    draw_texts();
    ShowMouse();
    MouseMoved = true;  // the status line is drawn at once
    while (!KeysPressed())
        if (MouseMoved) draw_status_line();
    MyMouseDone();
}

int modeshow() {
    const uint8_t start_mode = current_video_mode();
    write_mode_list();
    pc::console_write(PROMPT);
    std::string line;
    if (!pc::console_read_line(line)) {  // end of input: nobody will answer
        pc::console_write_line();
        pc::console_write_line("No more input - no mode shown.");
        return 0;
    }
    // From here on the machine's picture and keyboard are what the user
    // works with, whether a mode is set or the refusal waits for a key.
    pc::ensure_window();
    const std::string typed = trim(line);
    Word number = 0;
    if (typed.empty()) {
        refuse("No mode number was typed.");
    } else if (!parse_mode_number(typed, number)) {
        refuse("\"" + typed + "\" is not a mode number.");
    } else if (x_set_mode(number, VIRTUAL_SCREEN_WIDTH) == MODE_REFUSED) {
        refuse("There is no mode " + typed + ".");
    } else {
        show_test_screen();
    }
    set_video_mode(start_mode);
    return 0;
}

}  // namespace

constexpr const char* USAGE =
    "usage : modeshow\n"
    "Lists the 14 Mode X resolutions and asks \"Select Mode ?\": type the mode\n"
    "number in the terminal and press Enter (or pipe it in: echo 8 | modeshow).\n"
    "The mode then shows a grid, the 256 colours, two text samples and a status\n"
    "line with the mouse position, the colour under the mouse and the buttons.\n"
    "Any key ends it.";

int main(int argc, char** argv) {
    if (pc::answer_help(argc, argv, pc::with_window_keys(USAGE))) return 0;
    return pc::run_program(argc, argv, modeshow);
}
