// ToolsMenu: the tools menu's buttons, dispatcher and screen-side tools.
#include "ToolsMenu.h"

#include <string>

#include "AreaTools.h"
#include "ClipScreen.h"
#include "FloodFill.h"
#include "GetPut.h"
#include "HelpScreen.h"
#include "MainScreen.h"
#include "Planor.h"
#include "RotateArea.h"
#include "SoftDialog.h"
#include "TaviFiles.h"
#include "TaviKeys.h"
#include "TaviScreen.h"
#include "TaviState.h"
#include "TempFiles.h"
#include "X_Box.h"
#include "X_Keys.h"
#include "X_Menu.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "ZoomView.h"
#include "platform/dos/runtime.h"

namespace {

constexpr ID_Typ BTN_ZOOM_IN = 20, BTN_ZOOM_OUT = 21, BTN_WIDTH = 22, BTN_HEIGHT = 23;
constexpr ID_Typ BTN_FLIP_V = 24, BTN_FLIP_H = 25, BTN_FILL = 26, BTN_CLEAR = 27, BTN_ROT = 28;
constexpr ID_Typ BTN_GET = 30, BTN_PUT = 31, BTN_MODE = 32, BTN_OK = 39;
constexpr char UP_DOWN_ARROW = char(18), LEFT_RIGHT_ARROW = char(29);
constexpr Byte ZOOM_MIN = 3, ZOOM_MAX = 9;
constexpr uint32_t FILL_PAUSE_MS = 100;
constexpr uint32_t RELEASE_POLL_MS = 10;
constexpr Word MODE_MENU_X = 10, MODE_MENU_Y = 10;
constexpr Byte MODE_MENU_MASK = 3;  // left and right button choose
// The zoom factor in the first button row (MenuRowY(0)).
constexpr Word ZOOM_NUMBER_Y = 80, ZOOM_NUMBER_TOP = 81;

// x of the zoom factor in the first button row.
Word g_zoom_number_x = 0;

// The size after an entry, the same whether the entry was taken or refused.
std::string size_message() {
    return "Bitmap-Size is (" + IntStr(EdWidth()) + "," + IntStr(EdHeight()) + ")";
}

// One button of a row; x moves on by the label's width and the gap.
void row_button(ID_Typ id, Word& x, Word y, const std::string& label, const std::string& keys, int gap) {
    AddKeyButton(id, x, y, MASK_CLICK, label, keys);
    x = Word(x + TextWidth(label) + gap);
}

void show_zoom_number() {
    const int digit = TextWidth("9");
    box(g_zoom_number_x, ZOOM_NUMBER_TOP, Word(g_zoom_number_x + digit), Word(LH() + ZOOM_NUMBER_TOP), 0);
    OutNumber(int16_t(g_zoom_number_x), ZOOM_NUMBER_Y, Gray5, Gray2, Zoom);
}

void change_zoom(int step) {
    if (step > 0 && Zoom < ZOOM_MAX) ++Zoom;
    if (step < 0 && Zoom > ZOOM_MIN) --Zoom;
    DrawZoom();
    show_zoom_number();
}

// A number prompt over the message line, in the panel the size and angle
// prompts share.
LongInt ask_number(int16_t box_x, int16_t dy_box, int16_t box_x2, int16_t dy_bottom, int16_t text_x,
                   int16_t dy_text, int16_t field_x2, const std::string& prompt, LongInt value) {
    ShowMessage("");  // the panel covers the message line only in part
    Shadow_Box(Word(box_x), Word(H() - LH() - dy_box), Word(box_x2), Word(H() - dy_bottom), Gray5,
               Gray4, Gray3);
    PromptNumber(text_x, int16_t(H() - LH() - dy_text), field_x2, Gray0, Gray2, Gray5, Gray0, prompt, value);
    return value;
}

void width_tool() {
    DrawBorder(Gray1);
    const LongInt L = ask_number(1, 5, int16_t(ZoomW - 16), 1, 3, 3, int16_t(ZoomW - 18),
                                 "X-Size for Bitmap (mod 4) : ", EdWidth());
    SetWorkingSize(WidthFromEntry(L, EdWidth()), EdHeight());
    DrawBorder(Gray2);
    ShowMessage(size_message());
}

void height_tool() {
    DrawBorder(Gray1);
    const LongInt L = ask_number(8, 6, int16_t(ZoomW - 16), 2, 10, 4, int16_t(ZoomW - 20),
                                 "Y-Size for Bitmap : ", EdHeight());
    SetWorkingSize(EdWidth(), HeightFromEntry(L, EdHeight()));
    DrawBorder(Gray2);
    ShowMessage(size_message());
}

// Waits until the mouse buttons are up, so that the click that chose a cell
// does not go on to paint it once the menu polls again.
void wait_release() {
    while (ButtonStatus != 0) pc::delay_ms(RELEASE_POLL_MS);
}

void redraw_picture() {
    DrawZoom();
    DrawPreview();
}

Byte fill_get(Integer x, Integer y) { return EdPixel(x, y); }
void fill_set(Integer x, Integer y, Byte c) { EdPixel(x, y) = c; }

// After a full-screen page: the main screen with this menu's buttons.
void back_to_menu() {
    MenuEnter();
    AddToolsButtons();
}

void leave_menu() {
    if (CursorX >= ZoomW / Zoom) CursorX = Word(ZoomW / Zoom - 1);
    if (CursorY >= ZoomH / Zoom) CursorY = Word(ZoomH / Zoom - 1);
    MenuExit();  // draws "Scroll:" again
}

void help() {
    ShowHelp(HELP_TOOLS_MENU);
    RestoreMainScreen();
    back_to_menu();
}

void dispatch_extended(uint8_t scan) {
    switch (scan) {
        case SCAN_UP: case SCAN_DOWN: FlipVertical(); redraw_picture(); break;
        case SCAN_LEFT: case SCAN_RIGHT: FlipHorizontal(); redraw_picture(); break;
        case SCAN_F1: help(); break;
        default: break;
    }
}

}  // namespace

void AddToolsButtons() {
    const Word x0 = Word(ZoomW + 1);
    Word x = x0;
    const Word y1 = MenuRowY(0);
    row_button(BTN_ZOOM_IN, x, y1, "+", "+", 6);
    row_button(BTN_ZOOM_OUT, x, y1, "-", "-", 4);
    g_zoom_number_x = x;
    OutNumber(int16_t(x), ZOOM_NUMBER_Y, Gray5, Gray2, Zoom);
    x = Word(x + TextWidth("9") + 4);
    row_button(BTN_WIDTH, x, y1, "X", "X", 5);
    row_button(BTN_HEIGHT, x, y1, "Y", "Y", 5);
    row_button(BTN_FLIP_V, x, y1, std::string(1, UP_DOWN_ARROW), ExtendedKey(SCAN_UP), 5);
    row_button(BTN_FLIP_H, x, y1, std::string(1, LEFT_RIGHT_ARROW), ExtendedKey(SCAN_LEFT), 5);
    x = x0;
    const Word y2 = MenuRowY(1);
    row_button(BTN_FILL, x, y2, "Fill", "F", 6);
    row_button(BTN_CLEAR, x, y2, "Clear", "C", 6);
    row_button(BTN_ROT, x, y2, "Rot", "R", 6);
    x = x0;
    const Word y3 = MenuRowY(2);
    row_button(BTN_GET, x, y3, "Get", "G", 4);
    row_button(BTN_PUT, x, y3, "Put", "P", 4);
    row_button(BTN_MODE, x, y3, "Mode", "M", 4);
    AddKeyButton(BTN_OK, Word(W() - TextWidth("Ok.") - 5), MenuRowY(3), MASK_CLICK, "Ok.",
                 std::string(1, char(KEY_ESC)));
}

void FillTool() {
    ShowMessage("Area to fill ?");
    FillGet = fill_get;
    FillSet = fill_set;
    SetFillWindow(0, 0, Integer(EdWidth() - 1), Integer(EdHeight() - 1));
    int cx = 0, cy = 0;
    if (PickCell(cx, cy)) FloodFill(Integer(ScrollX + cx), Integer(ScrollY + cy), CurColor);
    wait_release();
    ShowMessage("");
    redraw_picture();
    pc::delay_ms(FILL_PAUSE_MS);
}

void RotTool() {
    const LongInt L = RotAngle(ask_number(1, 5, int16_t(ZoomW - 16), 1, 3, 3, int16_t(ZoomW - 18),
                                          "Angle (1-360) : ", 0));
    if (L > 0) {
        RotateArea(Word(L));
        ShowMessage("Rotating with Angle " + IntStr(L) + " Ok.");
    } else {
        ShowMessage("Valid Angle.");
    }
    redraw_picture();
}

void GetArea() {
    CellRect r;
    ShowMessage("Select upper,left Corner.");
    DefineMouseCursor(UPPER_LEFT_CURSOR, Gray5);
    bool ok = PickCell(r.x1, r.y1);
    wait_release();
    ShowMessage("Select lower,right Corner.");
    DefineMouseCursor(LOWER_RIGHT_CURSOR, Gray5);
    if (ok) ok = PickCell(r.x2, r.y2);
    wait_release();
    DefineMouseCursor(MyMouseForm, Gray5);
    r = NormalCorners(r);
    ShowMessage("");
    if (!ok) return;
    std::string name = NextTempName();
    BottomPrompt("Bitmap-Name: ", name, ZoomW);
    if (name.empty()) {
        ShowMessage("");
        return;
    }
    ShowMessage(SaveMessage([&] { return GetMessage(SaveGetArea(name, r)); }));
}

void PutArea() {
    Byte width = 0;
    if (ClipScreen(WorkA, width)) {
        BuildScreen();
        // While a corner is chosen only the zoom window answers: the main
        // buttons are shown greyed, as in every menu.
        DisableButtons(MAIN_FIRST_ID, MAIN_LAST_ID);
        DefineMouseCursor(UPPER_LEFT_CURSOR, Gray5);
        ShowMessage("Insert: Select upper,left Corner.");
        int cx = 0, cy = 0;
        if (PickCell(cx, cy)) PutBM(cx, cy, WorkA, width);
        wait_release();
    }
    BuildScreen();
    DefineMouseCursor(MyMouseForm, Gray5);
    back_to_menu();
}

void ModeTool() {
    Menu_Rec menu;
    Init_Menu(menu, Gray3, Gray0, Gray2, Gray5, Gray4, Gray2, MODE_MENU_MASK);
    for (Word r = 0; r <= x_max_mode(); ++r) {
        Word mw = 0, mh = 0;
        x_get_mode_size(r, mw, mh);
        const char letter = char('A' + r);
        Add_Menu_Item(menu, Word(r + 1), std::string(1, letter) + ": " + IntStr(mw) + "x" + IntStr(mh), letter);
    }
    Show_Menu(menu, MODE_MENU_X, MODE_MENU_Y);
    ShowMouse();
    const Word choice = Select_Menu(menu);
    HideMouse();
    if (choice >= 1 && choice <= Word(x_max_mode()) + 1) {
        const Word m = Word(choice - 1);
        Word mw = 0, mh = 0;
        x_get_mode_size(m, mw, mh);
        KillKeyButtons(MENU_FIRST_ID, MENU_LAST_ID);
        x_set_mode(m, EDITOR_SCREEN_WIDTH);
        ScreenMode = Byte(m);
        SetPalette(EdPalette.data(), PAL_ENTRIES, 0, true);
        SetScreenMouseWindow();
        SetZoomGeometry();
        BuildScreen();
        MenuEnter();
        AddToolsButtons();
        ShowMessage("Mode " + IntStr(m) + " (" + IntStr(mw) + "x" + IntStr(mh) + ") selected.");
    } else {
        // With a large font the menu reaches the window's last row (below its
        // last cell row, which DrawZoom does not clear) and below the window,
        // over the title line and the message area: those are cleared, and
        // DrawZoom repaints the window with its grid lines down to that row.
        const bool below = menu.y2 >= ZoomH - 1;
        if (below) box(0, Word(ZoomH - 1), Word(ZoomW - 1), Word(H()), 0);
        DrawZoom();
        if (below) DrawTitleLine();
    }
    Kill_Menu(menu);
}

void ToolsMenu() {
    MenuEnter();
    AddToolsButtons();
    for (;;) {
        const uint8_t key = WaitForKey(true);
        LastKey = key;
        switch (key) {
            case KEY_ENTER: case KEY_ESC: leave_menu(); return;
            case '+': change_zoom(+1); break;
            case '-': change_zoom(-1); break;
            case 'C': case 'c': ClearArea(CurColor); redraw_picture(); break;
            case 'F': case 'f': FillTool(); break;
            case 'G': case 'g': GetArea(); break;
            case 'M': case 'm': ModeTool(); break;
            case 'P': case 'p': PutArea(); break;
            case 'R': case 'r': RotTool(); break;
            case 'S': SoftDialog(); break;
            case 'X': case 'x': width_tool(); break;
            case 'Y': case 'y': height_tool(); break;
            case KEY_EXTENDED: dispatch_extended(GetKey()); break;
            default: break;
        }
    }
}
