// PalEdit: the palette editor page (see PalEdit.h).
//
// Page layout (W = GetMaxX, H = GetMaxY, LH = LineHeight): the grid at the
// top left (16 x 16 cells of CellW x CellH, or 36 x 7 cells of 6 x 10 with
// four grey cells right of it), the swatch and the colour line above Y0,
// the prompt area from Y0, two button rows at the bottom.
#include "PalEdit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Clipboard.h"
#include "ColourMatch.h"
#include "HelpScreen.h"
#include "MainScreen.h"
#include "PalFile.h"
#include "Planor.h"
#include "TaviFiles.h"
#include "TaviKeys.h"
#include "TaviScreen.h"
#include "TaviState.h"
#include "X_Box.h"
#include "X_FileIO.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "ZoomView.h"

namespace {

constexpr int COLOURS = 256;
constexpr int MAX_VALUE = 63;
constexpr uint8_t GRAY_DEFAULTS[MENU_GRAYS] = {GRAY0_START, GRAY1_START, GRAY2_START,
                                               GRAY3_START, GRAY4_START, GRAY5_START};
constexpr int FIRST_GREY = 252, GREYS = 4;
// Bytes of one 8-bit palette in a picture file, and 8-bit to 6-bit.
constexpr int PAL_BYTES = 768;
constexpr int EIGHT_TO_SIX = 4;

// The page's buttons: PAGE_FIRST_ID + k.
constexpr ID_Typ PageId(int k) { return ID_Typ(PAGE_FIRST_ID + k); }
constexpr ID_Typ PAGE_LAST_ID = PageId(30);
// 36 x 7 grid geometry: cells of G36_CELL_W x G36_CELL_H, each a colour box
// two pixels narrower and lower (the grey cells, right of the grid, one row
// less lower), the cell's last column and row the marker's.
constexpr int G36_CELL_W = 6, G36_CELL_H = 10, G36_COLS = 36, G36_ROWS = 7, G36_GREY_X = 216;
constexpr int G36_PICK_RIGHT = G36_GREY_X + G36_CELL_W - 1, G36_PICK_BOTTOM = G36_ROWS * G36_CELL_H - 1;
constexpr int G16 = 16;
constexpr int LAST_ROW36_START = (G36_ROWS - 1) * G36_COLS;
constexpr int CELL_SHIFT = 5;  // cell size: W shr 5, H shr 5
constexpr int PROMPT_PANEL_RIGHT = 300;
constexpr int PROMPT_FIELD_INSET = 5;

struct PageState {
    Palette768 EditPal{};
    int Sel = 0;
    int CellW = 0, CellH = 0, Y0 = 0;
    std::array<uint8_t, COLOURS> PalMap{};
};
PageState g;

struct XloadType {
    const char* type;
    int32_t offset;
};
constexpr XloadType XLOAD_TYPES[] = {{"GIF", 13}, {"PCX", -768}};

bool Grid16() { return PalDisplay == 1; }

// The right column and bottom row of a 36 x 7 cell, where the marker goes.
int G36Right(int column) { return G36_CELL_W * (column + 1) - 1; }
int G36Bottom(int row) { return G36_CELL_H * (row + 1) - 1; }

// --- the grid and the selection ------------------------------------------------

void Marker(Byte c) {
    const int s = g.Sel;
    if (Grid16()) {
        const int cx = s & 15, r = s >> 4, cw = g.CellW, ch = g.CellH;
        Line(Word(cw * (cx + 1) - 1), Word(ch * r), Word(cw * (cx + 1) - 1), Word(ch * (r + 1) - 1), c);
        Line(Word(cw * cx), Word(ch * (r + 1) - 1), Word(cw * (cx + 1) - 1), Word(ch * (r + 1) - 1), c);
    } else if (s < FIRST_GREY) {
        const int r = s / G36_COLS, cx = s % G36_COLS;
        Line(Word(G36_CELL_W * cx), Word(G36Bottom(r)), Word(G36Right(cx)), Word(G36Bottom(r)), c);
        Line(Word(G36Right(cx)), Word(G36_CELL_H * r), Word(G36Right(cx)), Word(G36Bottom(r)), c);
    } else {
        const int r = s - FIRST_GREY;
        Line(G36_GREY_X, Word(G36Bottom(r)), G36_PICK_RIGHT, Word(G36Bottom(r)), c);
        Line(G36_PICK_RIGHT, Word(G36_CELL_H * r), G36_PICK_RIGHT, Word(G36Bottom(r)), c);
    }
}

void SelectAt(int x, int y) {
    Marker(0);
    if (Grid16()) {
        if (x < G16 * g.CellW && y < G16 * g.CellH) g.Sel = (y / g.CellH) * G16 + x / g.CellW;
    } else if (y <= G36_PICK_BOTTOM) {
        g.Sel = x > G36_GREY_X - 1 ? FIRST_GREY + (y / G36_CELL_H) % GREYS
                                   : (y / G36_CELL_H) * G36_COLS + x / G36_CELL_W;
    }
    Marker(Gray5);
    box(1, Word(g.Y0 - 10), Word(H() / 2), Word(g.Y0 - 1), Word(g.Sel));
}

void SelectIndex(int i) {
    if (Grid16()) SelectAt((i & 15) * g.CellW, (i >> 4) * g.CellH);
    else if (i < FIRST_GREY) SelectAt((i % G36_COLS) * G36_CELL_W, (i / G36_COLS) * G36_CELL_H);
    else SelectAt(G36_GREY_X, (i - FIRST_GREY) * G36_CELL_H);
}

void DrawGrid() {
    if (Grid16()) {
        for (int r = 0; r < G16; ++r)
            for (int c = 0; c < G16; ++c)
                box(Word(g.CellW * c), Word(g.CellH * r), Word((c + 1) * g.CellW - 2), Word((r + 1) * g.CellH - 2),
                    Word(r * G16 + c));
        return;
    }
    // box leaves out its right column and bottom row.
    for (int r = 0; r < G36_ROWS; ++r)
        for (int c = 0; c < G36_COLS; ++c)
            box(Word(G36_CELL_W * c), Word(G36_CELL_H * r), Word(G36Right(c) - 1), Word(G36Bottom(r) - 1),
                Word(G36_COLS * r + c));
    for (int r = 0; r < GREYS; ++r)
        box(G36_GREY_X, Word(G36_CELL_H * r), Word(G36_PICK_RIGHT - 1), Word(G36Bottom(r)),
            Word(FIRST_GREY + r));
}

// Adds a row of buttons from x = 1; each entry is (id, label, keys, mask).
struct PageButton {
    ID_Typ id;
    const char* label;
    const char* keys;
    Byte mask;
    bool same_place;  // shares the place of the entry before it
};

void AddRow(int y, std::initializer_list<PageButton> row) {
    int x = 1, last_x = 1;
    for (const auto& b : row) {
        const int at = b.same_place ? last_x : x;
        AddKeyButton(b.id, Word(at), Word(y), b.mask, b.label, b.keys);
        last_x = at;
        if (!b.same_place) x = at + TextWidth(b.label) + 4;
    }
}

void DrawPage() {
    AddRow(H() - (5 * LH() >> 1) - 2,
           {{PageId(0), "Red", "R", MASK_LEFT_REPEAT, false},
            {PageId(1), "Red", "r", MASK_RIGHT_REPEAT, true},
            {PageId(2), "Green", "G", MASK_LEFT_REPEAT, false},
            {PageId(3), "Green", "g", MASK_RIGHT_REPEAT, true},
            {PageId(4), "Blue", "B", MASK_LEFT_REPEAT, false},
            {PageId(5), "Blue", "b", MASK_RIGHT_REPEAT, true},
            {PageId(6), "rEset", "E", MASK_CLICK, false},
            {PageId(7), "Match & Ok.", "M", MASK_CLICK, false},
            {PageId(8), "mAtch all & Ok.", "A", MASK_CLICK, false},
            {PageId(9), "Ok.", "O", MASK_CLICK, false}});
    AddRow(H() - LH() - 2,
           {{PageId(10), "gray0", "0", MASK_CLICK, false}, {PageId(11), "gray1", "1", MASK_CLICK, false},
            {PageId(12), "gray2", "2", MASK_CLICK, false}, {PageId(13), "gray3", "3", MASK_CLICK, false},
            {PageId(14), "gray4", "4", MASK_CLICK, false}, {PageId(15), "gray5", "5", MASK_CLICK, false},
            {PageId(20), "Load", "L", MASK_CLICK, false}, {PageId(21), "Save", "S", MASK_CLICK, false},
            {PageId(22), "Dir", "D", MASK_CLICK, false}, {PageId(23), "Xload", "X", MASK_CLICK, false}});
    x_fill_lines(0, Word(g.Y0 - 1), 0);
    DrawGrid();
    SelectIndex(g.Sel);  // the marker and the swatch stay visible after a redraw
}

void ColourLine() {
    box(1, Word(g.Y0 - LH() - 10), Word(W() - 1), Word(g.Y0 - 10), 0);
    const uint8_t* p = &g.EditPal[3 * g.Sel];
    OutTextShadow(10, int16_t(g.Y0 - LH() - 10), Gray5, Gray1,
                  "Farbe: " + IntStr(g.Sel) + " = (" + IntStr(p[0]) + "," + IntStr(p[1]) + "," + IntStr(p[2]) + ")");
}

// --- moving the selection ----------------------------------------------------------

int Move16(int s, uint8_t scan) {
    switch (scan) {
        case SCAN_LEFT: return s % G16 > 0 ? s - 1 : s;
        case SCAN_RIGHT: return s % G16 < G16 - 1 ? s + 1 : s;
        case SCAN_UP: return s >= G16 ? s - G16 : s;
        case SCAN_DOWN: return s < COLOURS - G16 ? s + G16 : s;
        default: return s;
    }
}

int Move36(int s, uint8_t scan) {
    switch (scan) {
        case SCAN_LEFT:
            if (s == 0) return s;
            return s < FIRST_GREY ? s - 1 : (s - FIRST_GREY) * G36_COLS + G36_COLS - 1;
        case SCAN_RIGHT:
            if (s % G36_COLS == G36_COLS - 1 && s / G36_COLS < GREYS) return FIRST_GREY + s / G36_COLS;
            return s < FIRST_GREY ? s + 1 : (s - FIRST_GREY) * G36_COLS;
        case SCAN_UP:
            if (s >= FIRST_GREY + 1) return s - 1;
            return s >= G36_COLS ? s - G36_COLS : s;
        case SCAN_DOWN:
            if (s >= FIRST_GREY && s < FIRST_GREY + GREYS - 1) return s + 1;
            return s < LAST_ROW36_START ? s + G36_COLS : s;
        default: return s;
    }
}

void ArrowKey(uint8_t scan) {
    const int next = PalArrowMove(g.Sel, scan);
    if (next != g.Sel) SelectIndex(next);
}

// --- prompts ---------------------------------------------------------------------

void ClearPromptArea() { box(0, Word(g.Y0), Word(W()), Word(H() - 3 * LH()), 0); }

// The prompt panel's right edge: x 300, or the screen's last column but one
// on screens narrower than that (the 256-pixel modes); the typing field ends
// five pixels inside it.
Word PanelRight() { return Word(std::min(PROMPT_PANEL_RIGHT, W() - 2)); }
int16_t FieldRight() { return int16_t(PanelRight() - PROMPT_FIELD_INSET); }

// A file-name prompt in the prompt area; the text typed (empty on Esc).
std::string Prompt(const std::string& prompt, const std::string& start) {
    std::string s = start;
    InputMode = 2;
    ClearPromptArea();
    Shadow_Box(1, Word(g.Y0 + 5), PanelRight(), Word(g.Y0 + LH() + 9), Gray5, Gray4, Gray3);
    PromptString(5, int16_t(g.Y0 + 7), FieldRight(), Gray0, Gray2, Gray5, Gray0, prompt, s);
    InputMode = 0;
    ClearPromptArea();
    return s;
}

// What a Load, Save or Xload did, in the prompt area, where it stays until
// the next prompt; cut so that it and its shadow end on the screen.
void PageNote(const std::string& s) {
    constexpr int NOTE_X = 5, SHADOW = 1;
    ClearPromptArea();
    std::string t = s;
    while (!t.empty() && NOTE_X + TextWidth(t) + SHADOW > W()) t.pop_back();
    OutTextShadow(NOTE_X, int16_t(g.Y0 + 7), Gray5, Gray3, t);
}

void LoadPrompt() {
    std::string s = Prompt("Load-Palette: ", PalFileName);
    if (s.empty()) return;
    PalFileName = ForceExt(s, "PAL");
    if (GetFileSize(PalFileName) == 0) {
        DefaultPal(g.EditPal);
        PageNote(Quoted(PalFileName) + " not found: default palette.");
    } else if (LoadPalFile(g.EditPal)) {
        PageNote(Quoted(PalFileName) + " loaded.");
    } else {
        PageNote(Quoted(PalFileName) + " is too short: palette kept.");
    }
}

void SavePrompt() {
    std::string s = Prompt("Save-Palette: ", PalFileName);
    if (s.empty()) return;
    PalFileName = ForceExt(s, "PAL");
    PageNote(SaveMessage([] {
        SavePalFile(g.EditPal);
        return Quoted(PalFileName) + " saved.";
    }));
}

void DirPrompt() {
    const std::string s = Prompt("Dir-Palette: ", "*.pal");
    if (s.empty()) return;
    // Rows down from the prompt area, which ends above the two button rows.
    ListNames(s, false, {1, g.Y0, W() - 3, LH(), [](int y) { return y + 3 * LH() < H(); }});
}

// The palette bytes of a picture file at start (from the end when
// negative), 8-bit values made 6-bit; false when the file cannot be read or
// does not hold 768 bytes there.
bool ReadImagePalette(const std::string& name, int32_t start, Palette768& pal) {
    const std::vector<uint8_t> bytes = ReadWholeFile(name);
    const int64_t size = int64_t(bytes.size());
    if (size <= PAL_BYTES) return false;
    const int64_t at = start < 0 ? int64_t(size) + start : start;
    if (at < 0 || at + PAL_BYTES > size) return false;
    for (int i = 0; i < PAL_BYTES; ++i) pal[size_t(i)] = uint8_t(bytes[size_t(at + i)] / EIGHT_TO_SIX);
    return true;
}

void XloadPrompt() {
    std::string s = Prompt("Load-Palette from Image: ", FileName);
    if (s.empty()) return;
    FileName = s;
    Shadow_Box(1, Word(g.Y0 + 5), PanelRight(), Word(g.Y0 + 3 * LH() + 9), Gray5, Gray4, Gray3);
    int32_t start = 0;
    int p = 0;
    for (const auto& t : XLOAD_TYPES) {
        OutText(10, int16_t(g.Y0 + LH() * p++ + 7), Gray1, std::string(t.type) + " ... " + IntStr(t.offset));
        if (UpStr(s).find(t.type) != std::string::npos) start = t.offset;
    }
    PromptNumber(5, int16_t(g.Y0 + 2 * LH() + 7), FieldRight(), Gray0, Gray2, Gray5, Gray0, "Palette StartIndex : ", start);
    Palette768 pal{};
    const bool read = ReadImagePalette(s, start, pal);
    if (read) {
        g.EditPal = pal;
        SetPalette(g.EditPal.data(), COLOURS, 0, true);
    }
    PageNote(read ? "Palette of " + Quoted(s) + " loaded."
                  : "No palette at " + IntStr(start) + " in " + Quoted(s) + ".");
}

// --- the keys of the page ------------------------------------------------------------

void StepValue(int component, int delta) {
    uint8_t& v = g.EditPal[size_t(3 * g.Sel + component)];
    if ((delta < 0 && v == 0) || (delta > 0 && v == MAX_VALUE)) return;
    v = uint8_t(v + delta);
    SetPalette(g.EditPal.data(), COLOURS, 0, true);
}

void Match() {
    for (int p = 0; p < COLOURS; ++p)
        g.PalMap[size_t(p)] = NearestColorFull(g.EditPal, EdPalette[3 * p], EdPalette[3 * p + 1], EdPalette[3 * p + 2]);
    for (int x = 0; x < EdWidth(); ++x)
        for (int y = 0; y < EdHeight(); ++y) EdPixel(x, y) = g.PalMap[EdPixel(x, y)];
    PushKeys(std::string(1, char(KEY_ESC)));
}

// Help page 2; the DAC shows the palette as it was before editing until the
// next change.
void PageHelp() {
    ShowHelp(HELP_PALETTE_EDITOR);
    x_set_mode(ScreenMode, EDITOR_SCREEN_WIDTH);
    x_clear_vram();
    DrawPage();
    SetScreenMouseWindow();
    SetPalette(EdPalette.data(), COLOURS, 0, false);
}

// Acts on one key; false when the key leaves the page.
bool PageKey(uint8_t key) {
    switch (key) {
        case KEY_EXTENDED: {
            const uint8_t scan = GetKey();
            if (scan == SCAN_F1 && !Grid16()) PageHelp();
            else ArrowKey(scan);
            return true;
        }
        case KEY_ESC: case 'O': case 'o': return false;
        case 'R': StepValue(0, -1); break;
        case 'r': StepValue(0, 1); break;
        case 'G': StepValue(1, -1); break;
        case 'g': StepValue(1, 1); break;
        case 'B': StepValue(2, -1); break;
        case 'b': StepValue(2, 1); break;
        case 'E': case 'e':
            DefaultPal(g.EditPal);
            for (int i = 0; i < MENU_GRAYS; ++i) *GrayVar(i) = GRAY_DEFAULTS[i];
            DrawPage();
            break;
        case '0': case '1': case '2': case '3': case '4': case '5': {
            const uint16_t c = PickColor();
            if (c != COLOURS) *GrayVar(key - '0') = uint8_t(c);
            DrawPage();
            break;
        }
        case 'M': case 'm': Match(); break;
        // The clipboard is remapped from the colours it was made in; Match
        // then remaps the picture and leaves the page.
        case 'A': case 'a':
            ClipRemap(EdPalette, g.EditPal);
            PushKeys(std::string("M") + char(KEY_ESC));
            break;
        case 'L': case 'l': LoadPrompt(); DrawPage(); break;
        case 'S': case 's': SavePrompt(); break;
        case 'D': case 'd': DirPrompt(); break;
        case 'X': case 'x': XloadPrompt(); DrawPage(); break;
        default: break;
    }
    return true;
}

uint8_t PageWaitKey() {
    ShowMouse();
    while (!KeysPressed()) {
        if (ButtonStatus == 0) continue;
        if (InBox(0, 0, G36_PICK_RIGHT, int16_t(H() / 2))) {
            HideMouse();
            SelectAt(Mouse_X, Mouse_Y);
            ShowMouse();
            PushKeys("9");
        } else {
            QueueButtonKeys();
        }
    }
    HideMouse();
    return GetKey();
}

}  // namespace

int PalArrowMove(int sel, uint8_t scan) { return Grid16() ? Move16(sel, scan) : Move36(sel, scan); }

uint16_t PickColor() {
    const int text_y = H() - 4 * LH();
    OutTextShadow(1, int16_t(text_y), Gray5, Gray3, "Which Color ?");
    uint8_t key = 0;
    do {
        ShowMouse();
        while (!KeysPressed()) {
            if (ButtonStatus != 0 && InBox(0, 0, G36_PICK_RIGHT, G36_PICK_BOTTOM)) {
                HideMouse();
                SelectAt(Mouse_X, Mouse_Y);
                ShowMouse();
                PushKeys(std::string(1, char(KEY_ENTER)));
            }
        }
        HideMouse();
        key = GetKey();
        if (key == KEY_EXTENDED) ArrowKey(GetKey());
    } while (key != KEY_ENTER && key != KEY_ESC);
    box(0, Word(text_y), Word(W() - 1), Word(H() - 1), 0);  // the question and the button rows
    return key == KEY_ESC ? COLOURS : uint16_t(g.Sel);
}

void PaletteEditor() {
    g.CellW = W() >> CELL_SHIFT;
    g.CellH = H() >> CELL_SHIFT;
    g.Y0 = H() / 2 + LH() + 10;
    DisableButtons(MENU_FIRST_ID, MENU_LAST_ID);
    x_clear_vram();
    g.Sel = 0;
    g.EditPal = EdPalette;
    DrawPage();
    do ColourLine();
    while (PageKey(PageWaitKey()));
    KillKeyButtons(PAGE_FIRST_ID, PAGE_LAST_ID);
    x_clear_vram();
    EdPalette = g.EditPal;
    BuildScreen();
    MenuEnter();  // the colour menu's buttons stand again in a cleared tool area
    EnableButtons(MENU_FIRST_ID, MENU_LAST_ID);
}
