// TaviShell: the run, the main screen, the main loop and the menu protocol
// (see TaviShell.h).
#include "TaviShell.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "Clipboard.h"
#include "ColourMenu.h"
#include "HelpScreen.h"
#include "PalEdit.h"
#include "PicFiles.h"
#include "Planor.h"
#include "TaviKeys.h"
#include "TaviState.h"
#include "TempFiles.h"
#include "ToolsMenu.h"
#include "X_Box.h"
#include "X_Break.h"
#include "X_FileIO.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "ZoomView.h"
#include "assets/tavi_fonts.h"
#include "assets/tutor_font.h"
#include "platform/devices/timer.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t FONT_USER = 2;
// Screens wider and taller than these get the 15-row font; at least 320
// wide the 11-row font; narrower ones the 6-row font.
constexpr Word LARGE_FONT_MIN_W = 320;
constexpr Word LARGE_FONT_MIN_H = 240;
// The mouse may go 4 pixels past the screen, so the cursor can reach the edge.
constexpr Word MOUSE_MARGIN = 4;
constexpr int START_ZOOM = 4;
constexpr Word START_CURSOR = 1;
constexpr int WIDTH_STEP = 4;
// The beep: 100 Hz for 50 ms, then silence for 50 ms.
constexpr uint32_t BEEP_HZ = 100;
constexpr uint32_t BEEP_MS = 50;
constexpr uint32_t BEEP_PAUSE_MS = 50;
constexpr uint8_t BYTE_MASK = 0xFF;
constexpr unsigned BITS_PER_BYTE = 8;

const std::string BREAK_LINE = "He, what`s going on ? Do you like DOS more than Mode X ?";
const std::string VERSION = "0.3a";

// Identifiers of the main buttons.
enum MainButton : ID_Typ {
    BTN_DOWN = 2, BTN_PGDN = 3, BTN_LEFT = 4, BTN_HOME = 5, BTN_RIGHT = 6, BTN_END = 7,
    BTN_UP = 8, BTN_PGUP = 9, BTN_SAVE = 10, BTN_LOAD = 11, BTN_DIR = 12, BTN_TOOLS = 13,
    BTN_SIZE = 14, BTN_PAL = 15, BTN_PALMODE = 16,
};

std::map<ID_Typ, std::string> g_button_keys;

int W() { return GetMaxX; }
int H() { return GetMaxY; }
int LH() { return LineHeight(); }

// The colour code that switches OutColorText to colour c.
std::string ColorCode(Byte c) {
    return std::string(1, char(COLOR_CODE_OPEN)) + IntStr(c) + char(COLOR_CODE_CLOSE);
}

void OnBreak() {
    MyMouseDone();
    x_text_mode();
    pc::console_write_line(BREAK_LINE);
    pc::program_exit(0);
}

struct ScrollLabels {
    std::string left = "4-Left  ", right = "6-Right ", up = "8-Up    ", down = "2-Down  ";
};

// The four scroll labels, shortened until both rows fit the tool area.
ScrollLabels FitScrollLabels() {
    ScrollLabels l;
    const int room = W() - ZoomW;
    do {
        for (std::string* s : {&l.left, &l.right, &l.up, &l.down}) s->pop_back();
    } while (!l.left.empty() &&
             TextWidth(l.left + l.right) + 12 + std::max(TextWidth(l.up), TextWidth(l.down)) >= room);
    return l;
}

void AddMainButtons() {
    const ScrollLabels l = FitScrollLabels();
    const int lh = LH(), zw = ZoomW, w = W();
    const int a = w - zw - TextWidth(l.right + l.left) - 8;
    const int b = TextWidth(l.left) + zw + 4;
    const int c = w - zw - TextWidth("SaveDir") - 8;
    const int d = w - zw - TextWidth("SizePal") - 8;
    const auto at = [](int v) { return Word(v); };
    AddKeyButton(BTN_LEFT, at(zw + 1), at(lh + 81), MASK_LEFT_REPEAT, l.left, "4");
    AddKeyButton(BTN_HOME, at(zw + 1), at(lh + 81), MASK_RIGHT_REPEAT, l.left, ExtendedKey(SCAN_HOME));
    // One pixel left of W - width - 2, so that the button's right edge is the
    // screen's last column rather than the first one past it.
    const int rx = w - TextWidth(l.right) - 3;
    AddKeyButton(BTN_RIGHT, at(rx), at(lh + 82), MASK_LEFT_REPEAT, l.right, "6");
    AddKeyButton(BTN_END, at(rx), at(lh + 82), MASK_RIGHT_REPEAT, l.right, ExtendedKey(SCAN_END));
    const int ux = (a - TextWidth(l.up)) / 2 + b;
    AddKeyButton(BTN_UP, at(ux), at(lh / 2 + 80), MASK_LEFT_REPEAT, l.up, "8");
    AddKeyButton(BTN_PGUP, at(ux), at(lh / 2 + 80), MASK_RIGHT_REPEAT, l.up, ExtendedKey(SCAN_PGUP));
    const int dx = (a - TextWidth(l.down)) / 2 + b;
    AddKeyButton(BTN_DOWN, at(dx), at(3 * lh / 2 + 84), MASK_LEFT_REPEAT, l.down, "2");
    AddKeyButton(BTN_PGDN, at(dx), at(3 * lh / 2 + 84), MASK_RIGHT_REPEAT, l.down, ExtendedKey(SCAN_PGDN));
    AddKeyButton(BTN_SAVE, at(zw + 1), at(3 * lh + 82), MASK_CLICK, "Save", "S");
    AddKeyButton(BTN_LOAD, at((c - TextWidth("Load")) / 2 + zw + TextWidth("Save") + 2), at(3 * lh + 82),
                 MASK_CLICK, "Load", "L");
    AddKeyButton(BTN_DIR, at(w - TextWidth("Dir") - 4), at(3 * lh + 82), MASK_CLICK, "Dir", "D");
    AddKeyButton(BTN_TOOLS, at(zw + 1), at(4 * lh + 86), MASK_CLICK, "Tools", "T");
    AddKeyButton(BTN_SIZE, at(zw + TextWidth("Tools") + (d - TextWidth("Size")) / 2 + 2), at(4 * lh + 86),
                 MASK_CLICK, "sIze", "I");
    const int px = w - TextWidth("Pal") - 4;
    AddKeyButton(BTN_PAL, at(px), at(4 * lh + 86), MASK_CLICK_LEFT, "Pal", "P");
    AddKeyButton(BTN_PALMODE, at(px), at(4 * lh + 86), MASK_CLICK_RIGHT, "Pal", ExtendedKey(SCAN_F10));
}

// Frees the three buffers and gives their bytes back to the heap budget.
void FreeBuffers() {
    if (EdBitmap.empty()) return;
    EdBitmap = {};
    WorkA = {};
    WorkB = {};
    pc::heap_give(int32_t(ED_BYTES + 2 * WORK_BYTES));
}

void SetStartState(const std::string& Name) {
    FreeBuffers();
    FileName = Name;
    pc::heap_take(int32_t(ED_BYTES + 2 * WORK_BYTES));
    EdBitmap.assign(ED_BYTES, 0);
    WorkA.assign(WORK_BYTES, 0);
    WorkB.assign(WORK_BYTES, 0);
    EdBitmap[0] = EdBitmap[1] = 2;
}

void SetStartView() {
    ZoomW = Word(W() * 3 / 4 + 1);
    ZoomH = Word(H() * 3 / 4 + 1);
    Zoom = START_ZOOM;
    ExitFlag = false;
    ScrollX = ScrollY = 0;
    CurColor = 0;
    CursorX = CursorY = START_CURSOR;
    TempCount = 0;
    const int w = W() / (2 * Zoom);
    EdBitmap[0] = uint8_t((w + WIDTH_STEP - 1) / WIDTH_STEP * WIDTH_STEP);
    EdBitmap[1] = uint8_t(H() / (2 * Zoom));
}

void DispatchExtended(uint8_t scan) {
    switch (scan) {
        case SCAN_UP: MoveCursor(CursorX, CursorY - 1); break;
        case SCAN_DOWN: MoveCursor(CursorX, CursorY + 1); break;
        case SCAN_LEFT: MoveCursor(CursorX - 1, CursorY); break;
        case SCAN_RIGHT: MoveCursor(CursorX + 1, CursorY); break;
        case SCAN_HOME: ScrollToBorder(BorderSide::Left); break;
        case SCAN_END: ScrollToBorder(BorderSide::Right); break;
        case SCAN_PGUP: ScrollToBorder(BorderSide::Top); break;
        case SCAN_PGDN: ScrollToBorder(BorderSide::Bottom); break;
        case SCAN_F10:
            PalDisplay = Byte(1 - PalDisplay);
            DrawPaletteStrip();
            break;
        case SCAN_F1:
            ShowHelp(HELP_MAIN);
            RestoreMainScreen();
            break;
        default: break;
    }
}

}  // namespace

// --- buttons that queue keys --------------------------------------------------

void AddKeyButton(ID_Typ id, Word x, Word y, Byte mask, const std::string& label,
                  const std::string& keys) {
    Add_Button_Gray(id, x, y, mask, label);
    g_button_keys[id] = keys;
}

void KillKeyButtons(ID_Typ first, ID_Typ last) {
    for (ID_Typ id = first; id <= last; ++id) {
        Kill_Button(id);
        g_button_keys.erase(id);
    }
}

void DisableButtons(ID_Typ first, ID_Typ last) {
    for (ID_Typ id = first; id <= last; ++id) Disable_Button(id);
}

void EnableButtons(ID_Typ first, ID_Typ last) {
    for (ID_Typ id = first; id <= last; ++id) Enable_Button(id);
}

void QueueButtonKeys() {
    const ID_Typ id = Get_Pressed_Button();
    if (id == 0) return;
    const auto it = g_button_keys.find(id);
    if (it != g_button_keys.end()) PushKeys(it->second);
}

uint8_t WaitForKey(bool mouse_edit) {
    ShowMouse();
    while (!KeysPressed()) {
        if (ButtonStatus == 0) continue;
        if (mouse_edit && MouseEdit()) continue;
        QueueButtonKeys();
    }
    HideMouse();
    return GetKey();
}

// --- the main screen ----------------------------------------------------------

void ShowMessage(const std::string& s) {
    const int lh = LH();
    // The message area is x 0 to ZoomW - 2 and down to the last row, both
    // included (a prompt's panel on these lines reaches the last row).
    box(0, Word(ZoomH + lh + 2), Word(ZoomW - 1), Word(H()), 0);
    // Cut so that the text and its shadow, drawn from x = 1, end in the
    // message area's last column (ZoomW - 2): the preview's frame starts
    // right of it.
    std::string t = s;
    while (!t.empty() && TextWidth(t) > ZoomW - 2) t.pop_back();
    if (!t.empty()) OutTextShadow(1, int16_t(H() - lh - 3), Gray5, Gray2, t);
}

void SelectFont() {
    if (GetMaxX > LARGE_FONT_MIN_W && GetMaxY > LARGE_FONT_MIN_H)
        RegisterFont(tavi_font15_block(), tavi_font15_block_size());
    else if (GetMaxX >= LARGE_FONT_MIN_W)
        RegisterFont(tutor_font_block(), tutor_font_block_size());
    else
        RegisterFont(tavi_font6_block(), tavi_font6_block_size());
    SetFont(FONT_USER);
}

void Beep() {
    const uint32_t reload = uint32_t(pc::PIT_CLOCK_HZ / BEEP_HZ);
    pc::outb(pc::PIT_CONTROL, pc::PIT_CTRL_CH2_SQUARE_LOHI);
    pc::outb(pc::PIT_CHANNEL2, uint8_t(reload & BYTE_MASK));
    pc::outb(pc::PIT_CHANNEL2, uint8_t((reload >> BITS_PER_BYTE) & BYTE_MASK));
    const uint8_t port_b = pc::inb(pc::SYSTEM_PORT_B);
    pc::outb(pc::SYSTEM_PORT_B, uint8_t(port_b | pc::PORT_B_TIMER2_GATE | pc::PORT_B_SPEAKER_DATA));
    pc::delay_ms(BEEP_MS);
    pc::outb(pc::SYSTEM_PORT_B, uint8_t(port_b & ~(pc::PORT_B_TIMER2_GATE | pc::PORT_B_SPEAKER_DATA)));
    pc::delay_ms(BEEP_PAUSE_MS);
}

void DrawTitleLine() {
    const std::string k = ColorCode(Gray5);
    const std::string r = std::string(1, char(COLOR_CODE_OPEN)) + "_" + char(COLOR_CODE_CLOSE);
    const std::string t = k + "B" + r + "itmap " + k + "E" + r + "ditor-Mode " + k + "X" + r + " v" + VERSION;
    OutColorText(1, int16_t(ZoomH + 1), Gray3, Gray1, t);
}

void BuildScreen() {
    x_clear_vram();
    ForgetPreview();
    SelectFont();
    DrawZoom();
    DrawPreview();
    DrawPaletteStrip();
    PaintColorBar(COLOR_BAR_PICK_END);  // the current colour stays visible after a sub-screen
    DrawTitleLine();
    DrawScrollLabel();
    // Adding a button enables it; the buttons are added at the places of this mode.
    AddMainButtons();
}

void DispatchMainKey(uint8_t key) {
    LastKey = uint8_t(std::toupper(key));
    switch (LastKey) {
        case KEY_ESC: ExitFlag = true; break;
        case KEY_ENTER:
            CurColor = EdPixel(ScrollX + CursorX, ScrollY + CursorY);
            PaintColorBar(COLOR_BAR_PICK_END);
            break;
        case ' ': SetCell(CursorX, CursorY, CurColor); break;
        case '+':
            if (CurColor < 255) ++CurColor, PaintColorBar(COLOR_BAR_KEYS_END);
            break;
        case '-':
            if (CurColor > 0) --CurColor, PaintColorBar(COLOR_BAR_KEYS_END);
            break;
        case '2': ScrollStep(0, 1); break;
        case '4': ScrollStep(-1, 0); break;
        case '6': ScrollStep(1, 0); break;
        case '8': ScrollStep(0, -1); break;
        case '1': PushKeys("24"); break;
        case '3': PushKeys("26"); break;
        case '7': PushKeys("84"); break;
        case '9': PushKeys("86"); break;
        case 'D': ListFiles(); break;
        case 'I': SizeByClick(); break;
        case 'L': LoadSaveDialog(true); break;
        case 'P': ColourMenu(); break;
        case 'S': LoadSaveDialog(false); break;
        case 'T': ToolsMenu(); break;
        case KEY_EXTENDED: DispatchExtended(GetKey()); break;
        default: break;
    }
}

void MainLoopPass() { DispatchMainKey(WaitForKey(true)); }

// --- the menu protocol ----------------------------------------------------------

// Through the last column of the screen: the right scroll label's panel
// reaches it.
void ClearToolArea() { box(ZoomW, TOOL_AREA_TOP, Word(W()), Word(ZoomH - 1), 0); }

void DrawScrollLabel() { OutTextShadow(int16_t(ZoomW), int16_t(TOOL_AREA_TOP), Gray5, Gray2, "Scroll:"); }

void MenuEnter() {
    DisableButtons(MAIN_FIRST_ID, MAIN_LAST_ID);
    ClearToolArea();
}

void MenuExit() {
    KillKeyButtons(MENU_FIRST_ID, MENU_LAST_ID);
    ClearToolArea();
    DrawScrollLabel();  // the cleared tool area held it
    EnableButtons(MAIN_FIRST_ID, MAIN_LAST_ID);
}

void RestoreMainScreen() {
    x_set_mode(ScreenMode, EDITOR_SCREEN_WIDTH);
    x_clear_vram();
    BuildScreen();
    SetMouseWindow(0, 0, Word(W() + MOUSE_MARGIN), Word(H() + MOUSE_MARGIN));
    SetPalette(EdPalette.data(), 256, 0, false);
}

// --- the run --------------------------------------------------------------------

bool OpenEditor(Byte Mode, const std::string& Name) {
    TidyTempFiles();  // Get files of an earlier run that was killed
    SetBreakHandler(OnBreak);
    SetStartState(Name);
    ScreenMode = Mode;
    if (x_set_mode(Mode, EDITOR_SCREEN_WIDTH) == MODE_REFUSED) {
        FreeBuffers();
        RestoreBreak();
        return false;
    }
    x_fill_lines(0, VirtualHeight, 0);
    InitFonts();
    PalFileName = "TAVI.pal";
    // A palette file too short to hold a palette gives the default palette,
    // and the message line says so once the screen stands.
    const bool damaged_palette = GetFileSize(PalFileName) != 0 && !LoadPalFile(EdPalette);
    if (damaged_palette || GetFileSize(PalFileName) == 0) DefaultPal(EdPalette);
    MyMouseInit();
    DefineMouseCursor(MyMouseForm, Gray5);
    SetMouseWindow(0, 0, Word(W() + MOUSE_MARGIN), Word(H() + MOUSE_MARGIN));
    ButtonMissed = Beep;
    SetStartView();
    ClipInit();
    BuildScreen();
    if (damaged_palette) ShowMessage("\"" + PalFileName + "\" is too short: default palette.");
    if (UpStr(Name) == ForceExt(Name, "PBM"))
        PushKeys(std::string(1, char(KEY_BACKSPACE)) + "LP" + char(KEY_ENTER));
    return true;
}

void CloseEditor() {
    // Only the Get tool's temporary files of this run; a user's own
    // TEMP001.PBM stays.
    DeleteTempFiles();
    ClipInit();
    KillKeyButtons(MAIN_FIRST_ID, MAIN_LAST_ID);
    MyMouseDone();
    x_text_mode();
    FreeBuffers();
    RestoreBreak();
}

bool RunEditor(Byte Mode, const std::string& Name) {
    if (!OpenEditor(Mode, Name)) return false;
    while (!ExitFlag) MainLoopPass();
    CloseEditor();
    return true;
}
