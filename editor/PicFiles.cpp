// PicFiles: the load/save dialog, the format paths and the directory
// listing (see PicFiles.h).
#include "PicFiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "ColourMatch.h"
#include "MainScreen.h"
#include "PcxFile.h"
#include "TaviFiles.h"
#include "TaviKeys.h"
#include "TaviScreen.h"
#include "TaviState.h"
#include "X_Bitmap.h"
#include "X_Box.h"
#include "X_FileIO.h"
#include "X_Gif.h"
#include "X_Keys.h"
#include "X_Text.h"
#include "ZoomView.h"
#include "platform/dos/runtime.h"

namespace {

struct FormatInfo {
    const char* name;  // the button label; upper case it is the extension
    bool load, save;
    char key;
};
constexpr std::array<FormatInfo, 5> FORMATS = {{{"Pbm", true, true, 'P'},
                                                {"Bm", true, false, 'B'},
                                                {"Gif", true, false, 'G'},
                                                {"pcX", true, true, 'X'},
                                                {"Ibm", false, true, 'I'}}};
constexpr ID_Typ FORMAT_FIRST_ID = 20;
constexpr ID_Typ FORMAT_LAST_ID = 29;
// Decoded pictures in WorkA: rows of 252 bytes, at most 251 x 251 pixels.
constexpr int WORK_STRIDE = 252;
constexpr int PICTURE_MAX = 251;
// Pixels of a loaded bitmap are stored up to the store's last row and column.
constexpr int STORE_LAST = ED_SIDE - 1;
// The GIF decoder's program-procedure writer; the palette left alone.
constexpr uint8_t GIF_WRITER_PROC = 200;
constexpr uint8_t GIF_PAL_KEEP = 1;
constexpr size_t GIF_HEAD_BYTES = 18;
constexpr size_t GIF_SCREEN_W_AT = 6, GIF_SCREEN_H_AT = 8;
// The PCX a save writes: the working area placed at (10, 10).
constexpr int PCX_ORIGIN = 10;
// Where an IBM save shows the converted picture, and how long it stays up
// once the file is written.
constexpr Word IBM_SHOW_X = 260, IBM_SHOW_Y = 10;
constexpr uint32_t IBM_SHOW_MS = 500;
const std::string GIF_COUNTING = "Loading Gif  line :";
constexpr int GIF_COUNTER_W = 40;
constexpr int BM_HEADER = 2;
constexpr uint8_t INPUT_FILE_NAMES = 2;  // InputMode: the prompt takes file names
constexpr int LIST_LEFT = 5;

uint16_t g_gif_last_line = 0;  // not reset between loads
bool g_gif_line_due = false;    // g_gif_last_line is not on the screen yet
// The monitor shows the counter only at vertical retraces, which the machine
// hands on at its poll points; a new line is drawn at once only when the
// next retrace is at most this far off, which is more than the decoder
// spends between handing over a piece and its next key check, or between
// its last piece and the end of the load, where a due line is drawn.
constexpr int64_t GIF_COUNTER_LOOKAHEAD_NS = 1'000'000;

std::string Upper(const char* s) { return UpStr(s); }
// The two bottom text lines, the last row and column included (the prompt's
// panel reaches the last row).
void ClearBottomLines() { box(0, Word(H() - 2 * LH()), Word(W()), Word(H()), 0); }

void ClearStore() { std::fill(EdBitmap.begin() + BM_HEADER, EdBitmap.end(), uint8_t(0)); }

// Copies a BM (W, H, rows) into the store; pixels beyond the store's last
// column and row are dropped. The working size becomes the BM's, rounded
// and cut as SetWorkingSize does.
void CopyBM(const std::vector<uint8_t>& bm) {
    const int bw = bm[0], bh = bm[1];
    for (int y = 0; y < bh && y <= STORE_LAST; ++y)
        for (int x = 0; x < bw && x <= STORE_LAST; ++x) EdPixel(x, y) = bm[size_t(BM_HEADER + y * bw + x)];
    SetWorkingSize(bw, bh);
}

// Whether a block holds the whole BM its header describes.
bool WholeBM(const std::vector<uint8_t>& bm) {
    return bm.size() >= BM_HEADER && bm.size() >= size_t(BM_HEADER + bm[0] * bm[1]);
}

// The working area as a BM in WorkA, and as a PBM in WorkB.
void BuildBitmaps() {
    const int w = EdWidth(), h = EdHeight();
    WorkA[0] = uint8_t(w);
    WorkA[1] = uint8_t(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) WorkA[size_t(BM_HEADER + y * w + x)] = EdPixel(x, y);
    BMtoPBM(WorkA, WorkB);
}

// The picture in WorkA (rows of 252) through the colour map into the cleared store.
void StoreMapped(const std::array<uint8_t, 256>& map, int w, int h) {
    ClearStore();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EdPixel(x, y) = map[WorkA[size_t(y * WORK_STRIDE + x)]];
    SetWorkingSize(w, h);
}

// Each colour of a 6-bit picture palette matched to the editor's palette.
std::array<uint8_t, 256> MatchPalette(const uint8_t* pal) {
    std::array<uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i) map[size_t(i)] = NearestColor(EdPalette, pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]);
    return map;
}

std::string LoadPbm() {
    std::string name = FileName;
    std::vector<uint8_t> pbm = ReadWholeFile(name);
    std::vector<uint8_t> bm(size_t(BM_HEADER + 255 * 255));
    if (pbm.size() < BM_HEADER || PBMSize(pbm) > pbm.size() || !PBMtoBM(pbm, bm))
        return Quoted(name) + " is not a valid PBM file.";
    ClearStore();
    CopyBM(bm);
    return Quoted(name) + " loaded.";
}

std::string LoadBm() {
    const std::vector<uint8_t> bm = ReadWholeFile(FileName);
    if (!WholeBM(bm)) return Quoted(FileName) + " is not a valid BM file.";
    CopyBM(bm);
    return Quoted(FileName) + " loaded.";
}

std::string LoadGif() {
    GifPixelProc = GifPixel;
    ShowMessage(GIF_COUNTING);
    // The row procedure for this load only: others may hand the decoder
    // their own pixel procedure later.
    GifRowProc = GifRow;
    int16_t result = 0;
    try {
        result = LoadGIF(FileName, 0, 0, GIF_WRITER_PROC, GIF_PAL_KEEP, 0, 0);
    } catch (...) {
        GifRowProc = nullptr;
        throw;
    }
    GifRowProc = nullptr;
    ShowDueGifLine();
    if (result < 0) return "Not a valid Gif-File or interrupted with ESC.";
    ShowMessage("Matching Palette");
    const std::vector<uint8_t> head = ReadWholeFile(FileName);
    if (head.size() < GIF_HEAD_BYTES) return "Not a valid Gif-File or interrupted with ESC.";
    const int gw = std::min(head[GIF_SCREEN_W_AT] | head[GIF_SCREEN_W_AT + 1] << 8, PICTURE_MAX);
    const int gh = std::min(head[GIF_SCREEN_H_AT] | head[GIF_SCREEN_H_AT + 1] << 8, PICTURE_MAX);
    std::array<uint8_t, 768> pal{};
    GetGifPalette(pal);
    StoreMapped(MatchPalette(pal.data()), gw, gh);
    return Quoted(FileName) + " loaded.";
}

std::string LoadPcx() {
    std::array<uint8_t, PCX_PALETTE_BYTES> pal{};
    uint16_t pw = 0, ph = 0;
    if (!CheckPCX(FileName, pal, pw, ph)) return "Invalid PCX-type (only 256-color-PCX).";
    ShowMessage("Reading PCX.");
    if (!ReadPCX(FileName, WorkA, WORK_STRIDE, PICTURE_MAX, PICTURE_MAX, pal, pw, ph))
        return "Error while unpacking PCX.";
    StoreMapped(MatchPalette(pal.data()), pw, ph);
    return Quoted(FileName) + " loaded.";
}

std::string SavePbm() {
    BuildBitmaps();
    std::string name = FileName;
    SavePBM(name, WorkB);
    return Quoted(FileName) + " saved.";
}

std::string SavePcx() {
    PCXPixel = [](int x, int y) { return EdPixel(x - PCX_ORIGIN, y - PCX_ORIGIN); };
    WritePCX(PCX_ORIGIN, PCX_ORIGIN, uint16_t(EdWidth() + PCX_ORIGIN - 1), uint16_t(EdHeight() + PCX_ORIGIN - 1),
             FileName, EdPalette);
    return Quoted(FileName) + " saved.";
}

// The main screen again after the converted picture covered the palette
// strip and the buttons; the dialog's buttons stay greyed.
void EndIbmShow() {
    BuildScreen();
    DisableButtons(MAIN_FIRST_ID, MAIN_LAST_ID);
}

std::string SaveIbm() {
    BuildBitmaps();
    const uint16_t n = IBMSize(WorkB);  // 0: the IBM form would not fit in 64 KB
    if (n == 0) return "Too large for IBM: nothing saved.";
    std::vector<uint8_t> block(n);
    PBMtoIBM(WorkB, block);
    PutIBM(IBM_SHOW_X, IBM_SHOW_Y, block);  // the converted picture, while the file is written
    try {
        File f;
        OpenWrite(f, FileName);
        pc::block_write(f, block.data(), block.size());
        CloseFile(f);
    } catch (const pc::IoError&) {
        EndIbmShow();
        throw;
    }
    pc::delay_ms(IBM_SHOW_MS);
    EndIbmShow();
    return Quoted(FileName) + " saved.";
}

// The format the user picks with a button or its key; false on Esc.
bool ChooseFormat(bool Load, PicFormat& f) {
    int x = 5;
    ID_Typ id = FORMAT_FIRST_ID;
    for (const auto& fi : FORMATS) {
        if (!(Load ? fi.load : fi.save)) continue;
        AddKeyButton(id++, Word(x), Word(H() - (3 * LH() >> 1)), MASK_CLICK, fi.name, std::string(1, fi.key));
        x += TextWidth(fi.name) + 8;
    }
    for (;;) {
        const uint8_t k = uint8_t(std::toupper(WaitForKey(false)));
        if (k == KEY_ESC) return false;
        for (size_t i = 0; i < FORMATS.size(); ++i)
            if (FORMATS[i].key == k && (Load ? FORMATS[i].load : FORMATS[i].save)) {
                f = PicFormat(i);
                return true;
            }
        if (k == KEY_EXTENDED) GetKey();
    }
}

// The file-name prompt on the two bottom lines; empty on Esc.
std::string AskName(const std::string& prompt) {
    InputMode = INPUT_FILE_NAMES;
    ClearBottomLines();
    std::string s = FileName;
    BottomPrompt(prompt, s, ZoomW);
    InputMode = 0;
    ClearBottomLines();
    return s;
}

void RunDialog(bool Load) {
    PicFormat f{};
    const bool chosen = ChooseFormat(Load, f);
    KillKeyButtons(FORMAT_FIRST_ID, FORMAT_LAST_ID);
    if (!chosen) {
        ShowMessage("");
        return;
    }
    const std::string ext = Upper(FORMATS[size_t(f)].name);
    std::string s = AskName(std::string(Load ? "Load-" : "Save-") + ext + "-file : ");
    if (s.empty()) {
        ShowMessage("");
        return;
    }
    s = ForceExt(s, ext);
    if (Load && GetFileSize(s) == 0) {
        ShowMessage(Quoted(s) + " not found.");
        return;
    }
    FileName = s;
    const std::string message = Load ? RunPicturePath(f, Load) : SaveMessage([f] { return RunPicturePath(f, false); });
    DrawZoom();
    DrawPreview();
    ShowMessage(message);
}

}  // namespace

std::string RunPicturePath(PicFormat f, bool Load) {
    std::string message;
    if (!Load && (EdWidth() == 0 || EdHeight() == 0)) return "The working area is empty: nothing saved.";
    switch (f) {
        case PicFormat::Pbm: message = Load ? LoadPbm() : SavePbm(); break;
        case PicFormat::Bm: message = LoadBm(); break;
        case PicFormat::Gif: message = LoadGif(); break;
        case PicFormat::Pcx: message = Load ? LoadPcx() : SavePcx(); break;
        case PicFormat::Ibm: message = SaveIbm(); break;
    }
    SetWorkingSize(EdWidth(), EdHeight());
    return message;
}

void LoadSaveDialog(bool Load) {
    DisableButtons(MAIN_FIRST_ID, MAIN_LAST_ID);
    ClearBottomLines();
    RunDialog(Load);
    DrawPreview();  // the bottom lines cleared part of it
    EnableButtons(MAIN_FIRST_ID, MAIN_LAST_ID);
}

namespace {

// The line counter at the bottom: the last line that got a pixel.
void DrawGifLine() {
    const int x0 = TextWidth(GIF_COUNTING) + 3, y0 = H() - LH() - 3;
    box(Word(x0), Word(y0), Word(x0 + GIF_COUNTER_W), Word(y0 + LH()), 0);
    OutText(int16_t(x0), int16_t(y0), Gray4, IntStr(g_gif_last_line));
    g_gif_line_due = false;
}

// Whether a frame may be shown before the caller's next poll point (a
// frame goes to the host where the display after a retrace begins).
bool RetraceNear() { return pc::frame_shown_within_ns(GIF_COUNTER_LOOKAHEAD_NS); }

// A pixel of line y came: the counter shows y at every retrace from now on
// (and after ShowDueGifLine), as if it were redrawn at once.
void ShowGifLine(uint16_t y) {
    if (y == g_gif_last_line) return;
    g_gif_last_line = y;
    g_gif_line_due = true;
    if (RetraceNear()) DrawGifLine();
}

// The pixels of px[0 .. n) whose x (counting from x0 modulo 65536) is inside
// the picture, into row y of WorkA.
void StoreGifRun(uint16_t x0, uint16_t y, const uint8_t* px, size_t n) {
    constexpr size_t X_RANGE = size_t(UINT16_MAX) + 1;
    const size_t row = size_t(y) * WORK_STRIDE;
    // The part before x wraps, then the part after it (which starts at x = 0).
    if (x0 <= PICTURE_MAX) {
        const size_t k = std::min(n, size_t(PICTURE_MAX + 1 - x0));
        std::copy_n(px, k, &WorkA[row + x0]);
    }
    const size_t to_wrap = X_RANGE - x0;
    if (n > to_wrap) StoreGifRun(0, y, px + to_wrap, n - to_wrap);
}

}  // namespace

void GifPixel(uint16_t x, uint16_t y, uint8_t c) {
    if (x <= PICTURE_MAX && y <= PICTURE_MAX) WorkA[size_t(x + y * WORK_STRIDE)] = c;
    ShowGifLine(y);
}

void ShowDueGifLine() {
    if (g_gif_line_due) DrawGifLine();
}

void GifRow(uint16_t x, uint16_t y, const uint8_t* pixels, size_t n) {
    if (n == 0) return;
    if (y <= PICTURE_MAX) StoreGifRun(x, y, pixels, n);
    ShowGifLine(y);
}

void ListFiles() {
    InputMode = INPUT_FILE_NAMES;
    ShowMessage("");
    std::string s = "*.pbm";
    BottomPrompt("Pfad+Wildcard: ", s, ZoomW);
    InputMode = 0;
    ShowMessage(" ");
    // Rows down from the message area; a row that leaves less than 20 rows
    // of the screen below it is the last.
    if (!s.empty())
        ListNames(s, false,
                  {LIST_LEFT, ZoomH + LH() + 2, ZoomW - 2, LH(), [](int y) { return y + 20 < H(); }});
}
