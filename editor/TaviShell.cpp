// TaviShell: the run, the main loop and its dispatcher (see TaviShell.h).
#include "TaviShell.h"

#include <cctype>

#include "Clipboard.h"
#include "ColourMenu.h"
#include "HelpScreen.h"
#include "MainScreen.h"
#include "PalFile.h"
#include "PicFiles.h"
#include "Planor.h"
#include "TaviKeys.h"
#include "TaviScreen.h"
#include "TaviState.h"
#include "TempFiles.h"
#include "ToolsMenu.h"
#include "X_Break.h"
#include "X_FileIO.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "ZoomView.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int START_ZOOM = 4;
constexpr Word START_CURSOR = 1;
// The beep: 100 Hz for 50 ms, then silence for 50 ms.
constexpr uint32_t BEEP_HZ = 100;
constexpr uint32_t BEEP_MS = 50;
constexpr uint32_t BEEP_PAUSE_MS = 50;

const std::string BREAK_LINE = "He, what`s going on ? Do you like DOS more than Mode X ?";

void OnBreak() {
    MyMouseDone();
    x_text_mode();
    pc::console_write_line(BREAK_LINE);
    pc::program_exit(0);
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
}

void SetStartView() {
    SetZoomGeometry();
    Zoom = START_ZOOM;
    ExitFlag = false;
    ScrollX = ScrollY = 0;
    CurColor = 0;
    CursorX = CursorY = START_CURSOR;
    TempCount = 0;
    SetWorkingSize(W() / (2 * Zoom), H() / (2 * Zoom));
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

void Beep() {
    pc::sound(BEEP_HZ);
    pc::delay_ms(BEEP_MS);
    pc::no_sound();
    pc::delay_ms(BEEP_PAUSE_MS);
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
    SetScreenMouseWindow();
    ButtonMissed = Beep;
    SetStartView();
    ClipInit();
    BuildScreen();
    if (damaged_palette) ShowMessage(Quoted(PalFileName) + " is too short: default palette.");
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
