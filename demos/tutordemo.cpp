// tutordemo: a guided tour of the library in four chapters, chosen from a
// text-mode menu. Each chapter sets a Mode X mode, explains the calls in
// lines of the demo's own user font and runs a small live example of them.
//
// Invariants:
// - Text line n of a chapter is drawn at y = n * LineHeight, in Gray5 with a
//   Gray3 shadow.
// - While the mouse cursor is shown, every drawing runs inside a CursorOff
//   scope, because the cursor's saved background would otherwise undo it.
// - ESC at any "ESC or Space" wait leaves the chapter at once: the wait
//   throws LeaveChapter, and the menu loop removes the mouse handler (a no-op
//   where the mouse was never started) and returns to text mode.
// - Ctrl-Break anywhere ends the program through the break procedure.
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "Planor.h"
#include "X_Box.h"
#include "X_Break.h"
#include "X_Const.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "X_Triangle.h"
#include "assets/tutor_font.h"
#include "platform/console.h"
#include "platform/runtime.h"

namespace {

constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t KEY_SPACE = ' ';
constexpr uint8_t FONT_USER = 2;
constexpr int TEXT_X = 10;  // left edge of the explanatory lines

const std::string BREAK_LINE = "He, what`s going on ? Do you like DOS more than Mode X ?";

// Thrown by the waits when the user presses ESC inside a chapter.
struct LeaveChapter {};

int line_y(int n) { return n * LineHeight(); }

// Hides the mouse cursor for the lifetime of the scope and shows it again
// afterwards if it was shown before.
class CursorOff {
public:
    CursorOff() : was_shown_(!isMouseHidden()) { HideMouse(); }
    ~CursorOff() {
        if (was_shown_) ShowMouse();
    }
    CursorOff(const CursorOff&) = delete;
    CursorOff& operator=(const CursorOff&) = delete;

private:
    bool was_shown_;
};

void text_at(int x, int y, const std::string& s) {
    CursorOff off;
    OutTextShadow(int16_t(x), int16_t(y), Gray5, Gray3, s);
}
void number_at(int x, int y, int32_t n) {
    CursorOff off;
    OutNumber(int16_t(x), int16_t(y), Gray5, Gray3, n);
}
// Text line n of the chapter.
void say(int n, const std::string& s, int x = TEXT_X) { text_at(x, line_y(n), s); }
// Consecutive lines from line `first` on.
void say_lines(int first, const std::vector<std::string>& lines) {
    for (const auto& s : lines) say(first++, s);
}
void clear_area(int x1, int y1, int x2, int y2) {
    CursorOff off;
    box(Word(x1), Word(y1), Word(x2), Word(y2), 0);
}

// Reads keys until ESC or Space; ESC leaves the chapter.
void wait_esc_or_space() {
    for (;;) {
        const uint8_t k = GetKey();
        if (k == KEY_ESC) throw LeaveChapter{};
        if (k == KEY_SPACE) return;
    }
}
// As wait_esc_or_space, J and Y (yes, in two languages) also go on.
void wait_go_on() {
    for (;;) {
        const uint8_t k = uint8_t(std::toupper(GetKey()));
        if (k == KEY_ESC) throw LeaveChapter{};
        if (k == KEY_SPACE || k == 'J' || k == 'Y') return;
    }
}

// Sets a chapter's mode with a black screen, the default colours and the
// demo's font.
void enter_mode(Word mode, Word width) {
    x_set_mode(mode, width);
    x_clear_vram();
    DefaultPalette();
    SetFont(FONT_USER);
}

void write_line(const std::string& s = {}) { pc::console_write_line(s); }

std::string right_aligned(int value, int columns) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%*d", columns, value);
    return buf;
}

// --- Chapter A: display state and the core unit -----------------------------

void list_modes() {
    write_line("First you have to set the VideoMode :\r\n");
    write_line(" with  x_set_mode(mode,Screen_Width:Word);  from Planor\r\n");
    write_line("Modes are used by Planor (all with 256 Colors):");
    for (int m = 0; m <= x_max_mode(); ++m) {
        Word w = 0, h = 0;
        x_get_mode_size(Word(m), w, h);
        pc::console_write(right_aligned(m, 4) + "  =  " + right_aligned(w, 3) + " x " +
                          right_aligned(h, 3) + std::string(16, ' '));
        if (m % 2 == 1) write_line();
    }
    write_line("Dont forget, we have only 256 KB  on VGA-card, you can calculate the");
    write_line("numbers of videopages in any mode.");
    write_line("With the 2ed argument, a virtuell Screen-Width will be set.");
    write_line("But now, I will call x_set_mode(8,360);   (Space).");
}

// A label at x_label and a value at x_value on line n.
void show_value(int n, int x_label, const std::string& label, int x_value, int32_t value) {
    say(n, label, x_label);
    number_at(x_value, line_y(n), value);
}

void show_display_state() {
    say(1, "Well, we are in Graphic Mode.");
    say(2, "I will show you the importenst variables of X_Const :");
    say(4, "InGraphics  :");
    say(4, InGraphics ? "True" : "false", 150);
    show_value(4, 180, "CurrXMode  :", 330, CurrXMode);
    show_value(5, TEXT_X, "GetMaxX  :", 150, GetMaxX);
    show_value(5, 180, "GetMaxY  :", 330, GetMaxY);
    show_value(6, TEXT_X, "MaxScrollX  :", 150, MaxScrollX);
    show_value(6, 180, "MaxScrollY  :", 330, MaxScrollY);
    say_lines(7, {"ScreenOfs is the video offset of the active page: every",
                  "drawing adds it. x_set_activ_start_addr(x,y) sets it, and",
                  "x_set_visible_start_addr(x,y) picks the part you see."});
    say(10, "You wont to see the Power of Mode X now, Ok.");
}

// Bounces i between 0 and MaxScrollY - 1 by `step`, one frame per move,
// until a key is waiting.
template <typename Frame>
void bounce_until_key(int step, int lowest, Frame frame) {
    int i = 0, d = step;
    while (!KeysPressed()) {
        i += d;
        frame(i);
        if (i + 2 > MaxScrollY) d = -step;
        if (i < lowest) d = step;
    }
}

void scroll_visible_start() {
    text_at(TEXT_X, 300, "ScreenOfs :");
    const std::string call = "x_set_visible_start_addr(0,";
    text_at(TEXT_X, 320, call);
    const int x0 = TextWidth(call) + TEXT_X;
    bounce_until_key(1, 1, [&](int i) {
        WaitRetrace();
        x_set_visible_start_addr(0, Word(i));
        box(Word(x0), 300, Word(x0 + 100), 340, 0);
        number_at(x0, 300, ScreenOfs);
        text_at(x0, 320, IntStr(i) + ");");
    });
    wait_esc_or_space();
}

void scroll_both_starts() {
    bounce_until_key(2, 2, [&](int i) {
        WaitRetrace();
        x_set_visible_start_addr(0, Word(i));
        x_set_activ_start_addr(0, Word(i));
        box(0, 299, 400, 360, 0);
        text_at(TEXT_X, 300, "ScreenOfs :");
        number_at(100, 300, ScreenOfs);
        text_at(TEXT_X, 320, "x_set_visible_start_addr(0," + IntStr(i) + ");");
        text_at(TEXT_X, 340, "x_set_activ_start_addr(0," + IntStr(i) + ");");
    });
    wait_esc_or_space();
}

void show_primitives() {
    const int lh = LineHeight();
    say(16, "PutPixel(x,y:Word;Color:Byte);    :");
    for (int k = 0; k < 255; ++k)
        PutPixel(Word(355 - pc::Random(120)), Word(16 * lh + pc::Random(10)), Byte(pc::Random(255)));
    say(17, "Line(x1,y1,x2,y2:Word); : ");
    for (int k = 1; k <= 25; ++k)
        Line(Word(GetMaxX - 7 * k), Word(17 * lh), Word(GetMaxX - 7 * k - 60), Word(19 * lh - 1),
             Word(252 - k));
    say(19, "rectangle(x1,y1,x2,y2,Color:Word);");
    say(20, "triangle(x1,y1,x2,y2,x3,y3,Color:Word);");
    say(21, "box(x1,y1,x2,y2,Color:Word);");
    say(22, "Shadow_Box(x1,y1,x2,y2,C1,C2,C3:Word);");
    Shadow_Box(260, Word(22 * lh), 340, Word(23 * lh - 1), Gray5, Gray4, Gray3);
    say(23, "x_circle(x1,y1,r,Color:Word);");
    say(24, "x_filled_circle(x1,y1,r,Color:Word);");
}

void chapter_a() {
    list_modes();
    wait_esc_or_space();
    enter_mode(8, 360);
    show_display_state();
    wait_go_on();
    scroll_visible_start();
    box(0, 299, 400, 340, 0);
    x_set_visible_start_addr(0, 0);
    say(12, "Now the same scrolling.");
    wait_go_on();
    scroll_both_starts();
    box(0, 250, GetMaxX, GetMaxY, 0);
    x_set_visible_start_addr(0, 0);
    x_set_activ_start_addr(0, 0);
    say(13, "Yeahh - flickering is terrible ? The Font is to Big.");
    say(14, "What the next function on Planor ?");
    show_primitives();
    wait_esc_or_space();
    x_text_mode();
}

// --- Chapter D: filled triangles and polygons -------------------------------

constexpr int ROW_COLOURS = 1101;
constexpr int ROWS_PER_BAND = 8;
constexpr int MAX_POINTS = 11;

void chapter_d() {
    enter_mode(8, 368);
    std::array<uint8_t, ROW_COLOURS> rows{};
    for (int i = 0; i < ROW_COLOURS; ++i) rows[i] = uint8_t(i / ROWS_PER_BAND);
    auto rx = [] { return int16_t(5 + pc::Random(Word(GetMaxX - 10))); };
    auto ry = [](int margin) { return int16_t(5 + pc::Random(Word(GetMaxY - margin))); };
    while (!KeysPressed()) {
        const int16_t x1 = rx(), y1 = ry(10), x2 = rx(), y2 = ry(10), x3 = rx(), y3 = ry(10);
        FillTriangleRows(x1, y1, x2, y2, x3, y3, rows.data() + 16 * pc::Random(40));
    }
    GetKey();
    x_clear_vram();
    text_at(TEXT_X, GetMaxY - LineHeight(), "Correct only with convex polygons.");
    std::array<Point, MAX_POINTS> points{};
    while (!KeysPressed()) {
        const int n = pc::Random(5) + 4;
        for (int p = 0; p <= n; ++p) points[p] = Point{rx(), ry(50)};
        FillPolygon(points.data(), uint16_t(n), uint8_t(pc::Random(250)));
    }
    GetKey();
    x_text_mode();
}

// --- Start, menu and Ctrl-Break ---------------------------------------------

void on_break() {
    MyMouseDone();
    x_text_mode();
    write_line(BREAK_LINE);
    pc::program_exit(0);
}

void show_menu() {
    x_text_mode();  // a fresh, empty text screen
    write_line("tutordemo - the Planor Mode X library step by step");
    write_line();
    write_line("   A      : X_Const and Planor.");
    write_line("   B      : X_Mouse and X_Button");
    write_line("   C      : X_Menu     ");
    write_line("   D      : X_Triangle and X_Triangle");
    pc::console_write("\n\r");
    write_line("   End    : Anytime with Ctrl+Break or now with ESC");
    write_line("Type Char to select");
}

void run_chapter(void (*chapter)()) {
    try {
        chapter();
    } catch (const LeaveChapter&) {
        MyMouseDone();
        x_text_mode();
    }
}

int tutordemo() {
    SetBreakHandler(on_break);
    InitFonts();
    RegisterFont(tutor_font_block(), tutor_font_block_size());
    SetFont(FONT_USER);
    uint8_t key = 0;
    do {
        show_menu();
        key = uint8_t(std::toupper(GetKey()));
        switch (key) {
            case 'A': run_chapter(chapter_a); break;
            case 'D': run_chapter(chapter_d); break;
            default: break;
        }
    } while (key != KEY_ESC);
    RestoreBreak();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return pc::run_program(argc, argv, tutordemo); }
