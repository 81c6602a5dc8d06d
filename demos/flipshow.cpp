// flipshow: a three-frame animation running along a film strip.
//
// The frames come from the master file "flipshow.dat" when it is in the
// current folder, else from loose PBM files, else from 256-colour PCX
// pictures converted on the spot. They are drawn opaque and clipped to the
// strip, two pixels further left every six frames; each frame carries sky at
// its right edge, which wipes what the previous position left behind.
//
// Exit codes: 0 after the animation; 1 when a picture is missing or cannot
// be read or converted (nothing is shown then).
#include <array>
#include <string>
#include <vector>

#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Box.h"
#include "X_FileIO.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "assets/flipshow/caption_font.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int EXIT_SHOWN = 0;
constexpr int EXIT_NO_PICTURES = 1;

const std::array<std::string, 3> PICTURES = {"ani_pic1.pbm", "ani_pic2.pbm", "ani_pic3.pbm"};
// The middle picture is shown again on the way back.
constexpr std::array<int, 4> FRAME_ORDER = {0, 1, 2, 1};

constexpr Word MODE_360X240 = 3;
constexpr Word VIRTUAL_WIDTH = 400;
constexpr Integer CLIP_BOTTOM = 400;
constexpr uint8_t USER_FONT = 2;

// Captions: centred in CAPTION_WIDTH pixels from CAPTION_X.
constexpr Integer CAPTION_X = 10;
constexpr Integer CAPTION_Y = 10;
constexpr Integer CAPTION_GAP = 14;  // second line: one line height plus this
constexpr Word CAPTION_WIDTH = 340;
const std::string CAPTION_1 = "Rufus Redwing flies again";
const std::string CAPTION_2 = "from the comic -Rufus and the Endless Sky-";

// The film strip: its top edge, the perforations along both edges and where
// the pictures run.
constexpr Word STRIP_TOP = 90;
constexpr Word STRIP_BOTTOM_BELOW_PICTURE = 110;  // strip bottom = h + this
constexpr Word STRIP_RIGHT_PAST = 4;              // right end = GetMaxX - w + this
constexpr int HOLES = 20;
constexpr Word HOLE_PITCH = 10;
constexpr Word HOLE_LEFT = 4;  // from the strip's left end
constexpr Word HOLE_WIDTH = 4;
constexpr Word TOP_HOLES_Y1 = 92, TOP_HOLES_Y2 = 96;
constexpr Word BOTTOM_HOLES_Y1 = 104, BOTTOM_HOLES_Y2 = 108;  // below h
constexpr Integer PICTURE_Y = 100;
constexpr int START_X = 200;
constexpr int STEP_X = 2;
constexpr int LEFT_LIMIT = 2;
constexpr int RETRACES_PER_STEP = 6;

const std::array<const char*, 5> CREDITS = {
    "Thanks for watching this little demo of the PLANOR Mode X library.",
    "If you liked the bird, read the comic book it comes from:",
    "   -Rufus and the Endless Sky-, the story of a red bird",
    "   who never learned to land, told in forty pages of sky.",
    "Also told in German (-Rufus und der endlose Himmel-) and in Portuguese.",
};

void say(const std::string& s) { pc::console_write_line(s); }

[[noreturn]] void give_up(const std::string& line) {
    say(line);
    CloseMasterFile();
    pc::program_exit(EXIT_NO_PICTURES);
}

// A picture from a PCX file of the same name, converted to the planar form.
std::vector<uint8_t> convert_pcx(const std::string& name) {
    const std::string pcx = ForceExt(name, "PCX");
    if (GetFileSize(pcx) <= 0) give_up(name + " not found.");
    const uint16_t s = PCXtoBMSize(pcx);
    std::vector<uint8_t> bm(s, 0);
    if (!LoadPCXtoBM(pcx, bm)) give_up(name + "-File format error");
    std::vector<uint8_t> pbm(s, 0);
    if (!BMtoPBM(bm, pbm)) give_up(name + " converting error");
    return pbm;
}

std::vector<uint8_t> load_picture(const std::string& name) {
    const int32_t size = GetFileSize(name);
    if (size <= 0) return convert_pcx(name);
    std::vector<uint8_t> pbm(size_t(size), 0);
    std::string n = name;
    LoadPBM(n, pbm);
    return pbm;
}

void draw_captions() {
    InitFonts();
    RegisterFont(caption_font_block(), caption_font_block_size());
    SetFont(USER_FONT);
    OutTextShadow(CAPTION_X, CAPTION_Y, Gray5, Gray3, CenterPad(CAPTION_1, CAPTION_WIDTH));
    OutText(CAPTION_X, Integer(LineHeight() + CAPTION_GAP), Gray2, CenterPad(CAPTION_2, CAPTION_WIDTH));
}

void draw_strip(Word w, Word h) {
    box(w, STRIP_TOP, Word(GetMaxX - w + STRIP_RIGHT_PAST), Word(h + STRIP_BOTTOM_BELOW_PICTURE), Gray5);
    for (int i = 0; i < HOLES; ++i) {
        const Word x = Word(w + HOLE_LEFT + HOLE_PITCH * i);
        box(x, TOP_HOLES_Y1, Word(x + HOLE_WIDTH), TOP_HOLES_Y2, Gray0);
        box(x, Word(h + BOTTOM_HOLES_Y1), Word(x + HOLE_WIDTH), Word(h + BOTTOM_HOLES_Y2), Gray0);
    }
}

void animate(const std::array<std::vector<uint8_t>, 3>& pics, Word w) {
    int x = START_X;
    int step = 0;
    while (!KeysPressed()) {
        x -= STEP_X;
        if (x < LEFT_LIMIT) x = GetMaxX - w;
        step = (step + 1) % int(FRAME_ORDER.size());
        for (int i = 0; i < RETRACES_PER_STEP; ++i) WaitRetrace();
        PutPBMClipX(Integer(x), PICTURE_Y, pics[FRAME_ORDER[step]]);
    }
}

int flipshow() {
    if (!OpenMasterFile("flipshow.dat")) say("FLIPSHOW.DAT not found - looking for single Bitmaps.");
    say("Loading Bitmaps ...");
    std::array<std::vector<uint8_t>, 3> pics;
    for (size_t i = 0; i < PICTURES.size(); ++i) pics[i] = load_picture(PICTURES[i]);

    Word w = 0, h = 0;
    PBMDim(pics[0], w, h);
    x_set_mode(MODE_360X240, VIRTUAL_WIDTH);
    DefaultPalette();
    // Pictures are cut off at both ends of the strip.
    x_set_clip_rect(Integer(w + 2), 0, Integer(GetMaxX - w), CLIP_BOTTOM);
    draw_captions();
    draw_strip(w, h);
    animate(pics, w);

    x_text_mode();
    CloseMasterFile();
    for (const char* line : CREDITS) say(line);
    return EXIT_SHOWN;
}

}  // namespace

constexpr const char* USAGE =
    "usage : flipshow\n"
    "A three-frame animation along a film strip, from \"flipshow.dat\" in the\n"
    "current folder, else from ani_pic1..3.pbm or ani_pic1..3.pcx there.\n"
    "Any key ends it.";

int main(int argc, char** argv) {
    if (pc::answer_help(argc, argv, pc::with_window_keys(USAGE))) return 0;
    return pc::run_program(argc, argv, flipshow);
}
