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
#include "X_Button.h"
#include "X_Const.h"
#include "X_Keys.h"
#include "X_Menu.h"
#include "X_Mouse.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "X_Triangle.h"
#include "assets/tutor_font.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"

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

// --- Chapter B: mouse and buttons -------------------------------------------

constexpr Byte PRESS_LEFT_OR_RIGHT = 195;  // left or right, ends on release or leaving
constexpr ID_Typ HELLO_BUTTON = 1;
constexpr ID_Typ FIRST_NUMBER_BUTTON = 2;
constexpr ID_Typ LAST_BUTTON = 40;
constexpr int BUTTONS_PER_ROW = 10;
constexpr int BUTTON_PITCH_X = 36;
constexpr int VALUE_BOX_WIDTH = 20;

// Starts the mouse on the current mode: handler, arrow in Gray5, a window
// over the whole screen, cursor shown (all of it a no-op without a driver).
void start_mouse() {
    MyMouseInit();
    DefineMouseCursor(MyMouseForm, Gray5);
    SetMouseWindow(0, 0, Word(GetMaxX + 4), Word(GetMaxY + 4));
    ShowMouse();
}

// Polls until ESC (leaves) or Space; `on_event` runs whenever the mouse
// handler reported something.
template <typename OnEvent>
void follow_mouse_until_space(OnEvent on_event) {
    for (;;) {
        if (MouseMoved) {
            MouseMoved = false;
            on_event();
        }
        if (KeysPressed()) {
            const uint8_t k = GetKey();
            if (k == KEY_ESC) throw LeaveChapter{};
            if (k == KEY_SPACE) return;
        }
    }
}

// A number over a small black box, so that a shorter one replaces a longer.
void value_at(int x, int y, int32_t value) {
    CursorOff off;
    box(Word(x), Word(y), Word(x + VALUE_BOX_WIDTH), Word(y + LineHeight()), 0);
    OutNumber(int16_t(x), int16_t(y), Gray5, Gray3, value);
}

void mouse_state_demo() {
    if (isMouseHidden()) {
        say_lines(12, {"No mouse driver was found: the cursor stays hidden",
                       "and Mouse_X, Mouse_Y and ButtonStatus never change.",
                       "The rest of this chapter runs without a mouse. (Space)"});
        wait_esc_or_space();
        return;
    }
    const std::string labels = "MouseX:          MouseY:         ButtonStatus:";
    say(13, labels);
    const int y = line_y(13);
    const int x_x = TEXT_X + TextWidth("MouseX:") + 2;
    const int x_y = TEXT_X + TextWidth("MouseX:          MouseY:") + 2;
    const int x_b = TEXT_X + TextWidth(labels) + 2;
    MouseMoved = true;  // show the values at once
    follow_mouse_until_space([&] {
        value_at(x_x, y, Mouse_X);
        value_at(x_y, y, Mouse_Y);
        value_at(x_b, y, ButtonStatus);
    });
}

void in_box_demo() {
    say_lines(15, {"InBox(x1,y1,x2,y2) tells whether the mouse lies in",
                   "the rectangle from x1,y1 to x2,y2, bounds included.",
                   "Move the mouse into the frame below. (Space)"});
    const int lh = LineHeight();
    const int x1 = 100, y1 = 18 * lh, x2 = 260, y2 = 20 * lh;
    {
        CursorOff off;
        rectangle(Word(x1), Word(y1), Word(x2), Word(y2), Gray4);
    }
    const int y = 19 * lh;
    const int clear_width = TextWidth("InBox(..)=False") + 2;
    follow_mouse_until_space([&] {
        const bool in = InBox(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
        CursorOff off;
        box(1, Word(y), Word(1 + clear_width), Word(y + lh), 0);
        OutTextShadow(1, int16_t(y), Gray5, Gray3, in ? "InBox(..)=True" : "InBox(..)=False");
    });
}

void add_button_demo() {
    {
        CursorOff off;
        x_clear_vram();
    }
    say_lines(2, {"X_Button keeps a list of buttons for you :",
                  "Add_Button(ID:ID_Typ;x,y:Word;",
                  "           C1,C2,C3,high,low : Byte;",
                  "           (* Box 1-3,Char,CharShadow - Color *)",
                  "           Mask:Byte;S:String);",
                  "Mask: 1 left, 2 right, 4 middle button, 32 repeat,",
                  "64 ends when leaving, 128 ends on release.",
                  "Add_Button_Gray(ID,x,y,Mask,S) takes the Gray colours,",
                  "so here is Add_Button_Gray(1,300,300,195,'Hello');",
                  "ID 0 means no button. (Space)"});
    {
        CursorOff off;
        Add_Button_Gray(HELLO_BUTTON, 300, 300, PRESS_LEFT_OR_RIGHT, "Hello");
    }
    wait_esc_or_space();
    say_lines(12, {"Get_Pressed_Button gives the ID of the button you",
                   "clicked, 0 if none. It draws the button pressed while",
                   "you hold the mouse button down. The usual loop is",
                   "repeat; i:=Get_pressed_Button; until keyspressed;",
                   "Without a mouse it always gives 0.",
                   "Click on Hello, then press a key."});
    while (!KeysPressed()) Get_Pressed_Button();
    FlushKeys();
}

// Button i of the loop: ten to a row, a row every two text lines.
void number_button_position(ID_Typ i, Word& x, Word& y) {
    const int lh = LineHeight();
    x = Word(((i - FIRST_NUMBER_BUTTON) % BUTTONS_PER_ROW) * BUTTON_PITCH_X + TEXT_X);
    y = Word(((i - FIRST_NUMBER_BUTTON) / BUTTONS_PER_ROW) * 2 * lh + 20 * lh + 5);
}

void number_buttons_demo() {
    const std::string title = "Add_ButtonInt_Gray in a loop :";
    say(19, title);
    for (ID_Typ i = FIRST_NUMBER_BUTTON; i <= LAST_BUTTON; ++i) {
        Word x = 0, y = 0;
        number_button_position(i, x, y);
        CursorOff off;
        Add_ButtonInt_Gray(i, x, y, PRESS_LEFT_OR_RIGHT, LongInt(i) * 100);
    }
    say(25, "Kill_Button(ID)");
    const int x_value = TEXT_X + TextWidth(title) + 6;
    const int clear_width = TextWidth("40000") + 2;
    while (!KeysPressed()) {
        const ID_Typ i = Get_Pressed_Button();
        if (i == 0) continue;
        CursorOff off;
        box(Word(x_value), Word(line_y(19)), Word(x_value + clear_width),
            Word(line_y(20)), 0);
        OutNumber(int16_t(x_value), int16_t(line_y(19)), Gray5, Gray3, LongInt(i) * 100);
    }
    FlushKeys();
}

void kill_buttons() {
    CursorOff off;
    for (ID_Typ i = HELLO_BUTTON; i <= LAST_BUTTON; ++i) Kill_Button(i);
}

void chapter_b() {
    enter_mode(9, 400);
    say_lines(1, {"First the mouse has to be started. From X_Mouse :",
                  "MyMouseInit;     installs the event handler,",
                  "DefineMouseCursor(MyMouseForm,Gray5);  its look,",
                  "SetMouseWindow(0,0,GetMaxX+4,GetMaxY+4);  its range,",
                  "ShowMouse;   and MyMouseDone; before you leave.",
                  "Without a mouse driver all of them do nothing. (Space)"});
    wait_esc_or_space();
    say_lines(7, {"The cursor is drawn into video memory, so hide it with",
                  "HideMouse before you draw and ShowMouse afterwards.",
                  "The handler keeps the position in Mouse_X, Mouse_Y",
                  "and the buttons in ButtonStatus (1 left, 2 right,",
                  "4 middle); MouseMoved is set on every mouse event."});
    start_mouse();
    mouse_state_demo();
    in_box_demo();
    add_button_demo();
    number_buttons_demo();
    kill_buttons();
    MyMouseDone();
    x_text_mode();
}

// --- Chapter C: menus -------------------------------------------------------

constexpr Byte MENU_MOUSE_LEFT_OR_RIGHT = 3;
constexpr Word END_ITEM = 7;

// Text with a colour code switching to colour c.
std::string colour_code(const std::string& c) {
    return char(COLOR_CODE_OPEN) + c + char(COLOR_CODE_CLOSE);
}

void build_menu(Menu_Rec& menu) {
    Init_Menu(menu, Gray5, Gray4, Gray3, Gray2, Gray0, Gray2, MENU_MOUSE_LEFT_OR_RIGHT);
    const std::string bright = colour_code(IntStr(Gray5));
    Add_Menu_Item(menu, 1, "Hallo", 'H');
    Add_Menu_Item(menu, 2, "hIhghi", 'i');
    Add_Menu_Item(menu, 3, "hhhOhoho", 'o');
    Add_Menu_Item(menu, 4, "Jeah", 'j');
    Add_Menu_Item(menu, 5, "Juh" + bright + "u", 'u');
    // "o" is no colour number, so the code returns to the item colour.
    Add_Menu_Item(menu, 6, "J" + bright + "e" + colour_code("o") + "llaug", 'e');
    Add_Menu_Item(menu, END_ITEM, "Ende (X)", 'x');
}

void chapter_c() {
    x_set_mode(8, 400);
    InitFonts();
    x_clear_vram();
    DefaultPalette();
    SetFont(FONT_USER);
    MyMouseInit();
    DefineMouseCursor(MyMouseForm, Gray5);
    SetMouseWindow(0, 0, Word(GetMaxX + 4), Word(GetMaxY + 4));
    say_lines(10, {"Init_Menu(menu,c1..c6,mask) sets the colours and the",
                   "mouse buttons, Add_Menu_Item(menu,ID,text,key) adds",
                   "an item with its hot key, Show_Menu(menu,x,y) draws",
                   "it and Select_Menu(menu) gives the chosen ID or 0.",
                   "Arrows or hot keys move the bar, Enter chooses,",
                   "a click chooses at once; ESC or Ende (X) ends."});
    Menu_Rec menu;
    build_menu(menu);
    Show_Menu(menu, 10, 10);
    ShowMouse();
    Word item = 0;
    do {
        item = Select_Menu(menu);
        if (item == 0) break;
        {
            CursorOff off;
            box(200, 10, GetMaxX, 30, 0);
            OutTextShadow(150, 10, Gray5, Gray3, "selected line : " + IntStr(item));
        }
        pc::delay_ms(10);
    } while (item != END_ITEM);
    Kill_Menu(menu);
    MyMouseDone();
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
        kill_buttons();  // chapter B may leave between adding and killing them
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
            case 'B': run_chapter(chapter_b); break;
            case 'C': run_chapter(chapter_c); break;
            case 'D': run_chapter(chapter_d); break;
            default: break;
        }
    } while (key != KEY_ESC);
    RestoreBreak();
    return 0;
}

}  // namespace

constexpr const char* USAGE =
    "usage : tutordemo\n"
    "A tour of the library in four chapters, chosen with a key on the text\n"
    "screen: A display state and mode setting, B mouse and buttons, C menus,\n"
    "D filled triangles and polygons. Space goes on within a chapter, Esc\n"
    "leaves it; Esc at the menu or Ctrl+Break at any time ends the demo.";

int main(int argc, char** argv) {
    if (pc::answer_help(argc, argv, pc::with_window_keys(USAGE))) return 0;
    return pc::run_program(argc, argv, tutordemo);
}
