// artgen: draws blixor97's pictures and writes them with the library's own
// writers into the current folder:
//   PLAYER.PBM, SAUCER1.PBM .. CPU3.PBM   from sprites.txt (SavePBM)
//   PALETTE.SCR                           the game palette, with a chart of it
//   HELP.SCR                              the in-game keys and the ten enemies
//
//   artgen SPRITES.TXT
//
// and the desktop icons, the game's ship and the editor's palette and
// pencil, as DIR/hicolor/NxN/apps/blixor97.png and tavi.png for every N of
// ICON_SIZES (icon_art.h):
//
//   artgen --icons SPRITES.TXT DIR
//
// The screens are drawn into the emulated machine's video memory in mode 0
// and saved with SaveSCR, exactly as a screen the game loads must look.
//
// The game palette: 0 black; 1..9 the dark blues of backgrounds; the fixed
// colours the game draws with (10..12 stars and the shot, 12/14 the status
// bar frame, 22/24 the energy bar, 25, 40 the life marks, 190 enemy shots,
// 229, 254, 255 texts); 64..183 fifteen hues of eight shades each for the
// sprites; 233..255 a grey ramp (the title's star colours).
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameFonts.h"
#include "Planor.h"
#include "X_Bitmap.h"
#include "X_Box.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "icon_art.h"
#include "platform/dos/runtime.h"

namespace {

using Palette = std::array<uint8_t, PALETTE_BYTES>;

// Components run 0 to 63, the scale of the palette entries. They are ints because the shade
// arithmetic passes a byte before it divides, for example 63 * 8 = 504.
struct Rgb {
    int r, g, b;
};

// Sprite hues, in palette order from HUE_BASE, SHADES entries each.
constexpr int HUE_BASE = 64;
// The fifteen hues fill entries 64 to 183. A sixteenth would reach 191 and overwrite the fixed
// entry 190, because game_palette writes the hues after FIXED.
constexpr int SHADES = 8;
// A hue's position here decides its palette entries, so inserting or reordering hues renumbers the
// colours in pictures already written. Append instead.
const std::vector<std::pair<std::string, Rgb>> HUES = {
    {"red", {63, 8, 8}},      {"orange", {63, 32, 0}}, {"yellow", {63, 58, 0}}, {"lime", {36, 63, 0}},
    {"green", {0, 52, 10}},   {"teal", {0, 48, 40}},   {"cyan", {0, 56, 63}},   {"sky", {20, 40, 63}},
    {"blue", {12, 16, 63}},   {"violet", {36, 12, 63}}, {"magenta", {60, 10, 56}}, {"pink", {63, 36, 48}},
    {"grey", {50, 50, 54}},   {"brown", {44, 26, 10}}, {"flesh", {63, 48, 36}},
};

// The colours the game draws with by number.
const std::map<int, Rgb> FIXED = {
    {10, {54, 54, 44}}, {11, {36, 38, 50}}, {12, {18, 24, 46}}, {13, {8, 10, 24}},
    {14, {30, 42, 63}}, {22, {0, 40, 4}},   {24, {24, 63, 24}}, {25, {63, 40, 0}},
    {40, {63, 54, 8}},  {190, {63, 24, 8}}, {229, {30, 60, 63}},
};
constexpr int BACKGROUND_FIRST = 1, BACKGROUND_LAST = 9;
// The ramp ends exactly at the limits: the last entry is 233 + 22 = 255 and its level 19 + 2 * 22
// = 63.
constexpr int GREY_FIRST = 233, GREY_COUNT = 23, GREY_START = 19, GREY_STEP = 2;

int hue_index(const std::string& name) {
    for (size_t i = 0; i < HUES.size(); ++i)
        if (HUES[i].first == name) return int(i);
    throw std::runtime_error("unknown hue " + name);
}

// Turns a hue name and shade into a palette index: orange 3 is 64 + 1 * 8 + 3 = 75. The result is
// at least 64, so a named colour can't collide with TRANSPARENT.
uint8_t hue_colour(const std::string& name, int shade) {
    if (shade < 0 || shade >= SHADES) throw std::runtime_error("shade out of 0..7: " + std::to_string(shade));
    return uint8_t(HUE_BASE + hue_index(name) * SHADES + shade);
}

// Nothing is clamped here; callers must keep i within 0..255 and the components within 0..63.
void set_entry(Palette& p, int i, Rgb c) {
    p[size_t(3 * i)] = uint8_t(c.r);
    p[size_t(3 * i + 1)] = uint8_t(c.g);
    p[size_t(3 * i + 2)] = uint8_t(c.b);
}

// Entries that no step below sets stay black from the value initialisation. Later steps overwrite
// earlier ones, so the ranges must stay disjoint.
Palette game_palette() {
    Palette p{};
    for (int i = BACKGROUND_FIRST; i <= BACKGROUND_LAST; ++i) set_entry(p, i, {i / 2, i / 2, 3 + 2 * i});
    for (const auto& [i, c] : FIXED) set_entry(p, i, c);
    for (size_t h = 0; h < HUES.size(); ++h) {
        const Rgb full = HUES[h].second;
        for (int s = 0; s < SHADES; ++s) {
            // Shades 0..6 darken the hue, 7 lifts it toward white.
            Rgb c;
            if (s < SHADES - 1) {
                // Scales by 2/8 at shade 0 up to 8/8 at shade 6, which is the hue as listed. Red's
                // 63 gives 126 / 8 = 15 at shade 0.
                c = {full.r * (s + 2) / SHADES, full.g * (s + 2) / SHADES, full.b * (s + 2) / SHADES};
            } else {
                // Goes a third of the way to 63, so it can't overflow the range: red's green part
                // of 8 becomes (16 + 63) / 3 = 26.
                c = {(full.r * 2 + 63) / 3, (full.g * 2 + 63) / 3, (full.b * 2 + 63) / 3};
            }
            set_entry(p, HUE_BASE + int(h) * SHADES + s, c);
        }
    }
    for (int i = 0; i < GREY_COUNT; ++i) {
        const int v = GREY_START + GREY_STEP * i;
        set_entry(p, GREY_FIRST + i, {v, v, v});
    }
    return p;
}

// --- sprites ---------------------------------------------------------------

constexpr int FRAMES = 3;
constexpr uint8_t TRANSPARENT = 0;

// Each ink character maps to one colour per frame, so animation changes colours while the rows
// stay the same. '.' needs no ink.
struct SpriteSource {
    std::string name;
    int width = 0, height = 0;
    std::map<char, std::array<uint8_t, FRAMES>> inks;
    std::vector<std::string> rows;
};

// "-" makes the ink vanish in that frame; otherwise the form is hue:shade, so "red:7" gives 64 + 0
// + 7 = 71. A shade that isn't a number makes std::stoi throw.
uint8_t parse_ink(const std::string& ink) {
    if (ink == "-") return TRANSPARENT;
    const size_t colon = ink.find(':');
    if (colon == std::string::npos) throw std::runtime_error("ink without shade: " + ink);
    return hue_colour(ink.substr(0, colon), std::stoi(ink.substr(colon + 1)));
}

std::vector<SpriteSource> parse_sprites(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot read");
    std::vector<SpriteSource> out;
    std::string line;
    int number = 0;
    // Points into out while a sprite is open and is null between sprites. emplace_back may move
    // the elements, so the pointer is taken again after each one.
    SpriteSource* cur = nullptr;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(path + ":" + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "sprite") {
            out.emplace_back();
            cur = &out.back();
            words >> cur->name >> cur->width >> cur->height;
            // Both sizes must fit the single header bytes of a BM block, and the planar form needs
            // a width divisible by 4, hence 252. Missing or unreadable numbers leave 0 and are
            // rejected too.
            if (cur->width <= 0 || cur->width % 4 || cur->width > 252 || cur->height <= 0 || cur->height > 255)
                fail("sprite size must be a multiple of 4 below 256");
        } else if (!cur) {
            fail("text before the first sprite");
        } else if (word == "ink") {
            std::string c, hue;
            int shade = 0;
            words >> c >> hue >> shade;
            const uint8_t v = hue_colour(hue, shade);
            cur->inks[c[0]] = {v, v, v};
        } else if (word == "anim") {
            std::string c, a, b, d;
            words >> c >> a >> b >> d;
            cur->inks[c[0]] = {parse_ink(a), parse_ink(b), parse_ink(d)};
        } else if (word == "end") {
            if (int(cur->rows.size()) != cur->height) fail(cur->name + ": wrong number of rows");
            cur = nullptr;
        } else {
            // The whole line is the row, not just its first word, so a trailing blank counts as a
            // column.
            if (int(line.size()) != cur->width) fail(cur->name + ": row of the wrong width");
            // Inks must be declared before the rows that use them. This check is what lets
            // frame_bm look up characters with at() without throwing.
            for (char ch : line)
                if (ch != '.' && !cur->inks.count(ch)) fail(cur->name + ": no ink for '" + std::string(1, ch) + "'");
            cur->rows.push_back(line);
        }
    }
    if (cur) throw std::runtime_error(path + ": sprite " + cur->name + " has no end");
    return out;
}

// Frame k of a sprite as a BM block (W, H, rows).
std::vector<uint8_t> frame_bm(const SpriteSource& s, int k) {
    std::vector<uint8_t> bm = {uint8_t(s.width), uint8_t(s.height)};
    for (const std::string& row : s.rows)
        for (char ch : row) bm.push_back(ch == '.' ? TRANSPARENT : s.inks.at(ch)[size_t(k)]);
    return bm;
}

// Both forms have two header bytes and one byte per pixel, so the output buffer takes the size of
// the input.
void save_pbm(std::string name, const std::vector<uint8_t>& bm) {
    std::vector<uint8_t> pbm(bm.size());
    if (!BMtoPBM(bm, pbm)) throw std::runtime_error(name + ": cannot convert");
    SavePBM(name, pbm);
}

void write_sprites(const std::vector<SpriteSource>& sprites) {
    for (const SpriteSource& s : sprites) {
        // Only frame 0 is written for PLAYER, without a number in the name; an animated ink there
        // would show just its first colour.
        if (s.name == "PLAYER") {
            save_pbm("PLAYER.PBM", frame_bm(s, 0));
            continue;
        }
        for (int k = 0; k < FRAMES; ++k) save_pbm(s.name + std::to_string(k + 1) + ".PBM", frame_bm(s, k));
    }
}

// --- screens -----------------------------------------------------------------

constexpr Word SCREEN_W = 320, SCREEN_H = 200;
constexpr Byte BIOS_8X8 = 0, USER_FONT = 2;
// These are palette indexes: WHITE is the top of the grey ramp and the rest are entries of FIXED,
// so editing FIXED also recolours the help screen.
constexpr Byte WHITE = 255, GOLD = 40, KEY_COLOUR = 229, DIM = 11, FRAME_LIGHT = 14, FRAME_DARK = 12;
constexpr Byte PANEL_FACE = 13;

// Sixteen cells a row cover 320 x 192 pixels. Index 75 falls in column 11, row 4, at (220, 48).
void draw_palette_chart() {
    constexpr int CELL_W = 20, CELL_H = 12, PER_ROW = 16;
    for (int i = 0; i < 256; ++i) {
        const Word x = Word(i % PER_ROW * CELL_W), y = Word(i / PER_ROW * CELL_H);
        box(x, y, Word(x + CELL_W), Word(y + CELL_H), Word(i));
    }
}

void draw_background() {
    for (Word y = 0; y < SCREEN_H; ++y) {
        // Integer division makes bands of 25 rows, lightest at the top: rows 0 to 24 get colour 9
        // and row 100 gets 9 - 800 / 200 = 5.
        const Word band = Word(BACKGROUND_LAST - y * (BACKGROUND_LAST - BACKGROUND_FIRST) / SCREEN_H);
        Line(0, y, SCREEN_W - 1, y, band);
    }
}

void centred(Integer y, Byte colour, const std::string& s) {
    OutTextShadow(0, y, colour, 0, CenterPad(s, SCREEN_W));
}

const std::vector<std::pair<std::string, std::string>> HELP_LEFT = {
    {"Mouse", "steer"},   {"Button", "fire"},     {"K", "keys/mouse"}, {"Arrows", "steer (K)"},
    {"Ctrl", "fire (K)"}, {"+ -", "mouse speed"}, {"P", "pause"},      {"Esc", "end game"},
    {"F1", "this help"},
};
const std::vector<std::pair<std::string, std::string>> HELP_RIGHT = {
    {"S V", "sound, voice"}, {"B T", "stars, turbo"}, {", .", "CD track"}, {"C", "CD stop"},
    {"F2 F3", "eject, close"}, {"F10", "cheat mode"},  {"D J", "debug, warp"}, {"L F", "lives, follow"},
};

// Advances by the current font's line height, so the font must be selected first. Nine rows from y
// 28 fit above the panel's edge at 113 only while that height is at most 9.
void key_column(Integer x, Integer y, const std::vector<std::pair<std::string, std::string>>& keys) {
    constexpr Integer TEXT_AT = 52;
    for (const auto& [key, what] : keys) {
        OutTextShadow(x, y, KEY_COLOUR, 0, key);
        OutTextShadow(Integer(x + TEXT_AT), y, WHITE, 0, what);
        y = Integer(y + LineHeight());
    }
}

// Later items paint over earlier ones, so the background comes first and the panel before its
// keys.
void draw_help(const std::vector<SpriteSource>& sprites) {
    draw_background();
    SetFont(USER_FONT);
    centred(3, GOLD, "BLIXOR 97  -  HELP");
    Shadow_Box(8, 22, SCREEN_W - 9, 113, FRAME_LIGHT, PANEL_FACE, FRAME_DARK);
    SetFont(BIOS_8X8);
    key_column(14, 28, HELP_LEFT);
    key_column(160, 28, HELP_RIGHT);
    // The ten enemies in the order of the levels, SAUCER first.
    constexpr Integer GALLERY_Y = 124, GALLERY_STEP = 31, GALLERY_X = 6;
    Integer x = GALLERY_X;
    // The name list sets the order, whatever the order in the sprite file. x moves only when a
    // name is found, so an absent sprite leaves no gap. The tenth picture starts at 6 + 9 * 31 =
    // 285.
    for (const char* name : {"SAUCER", "YELLOW", "DONUT", "WHAT", "TIE", "ALIEN", "TRI", "GHOST", "PINAPPL", "CPU"})
        for (const SpriteSource& s : sprites)
            if (s.name == name) {
                const std::vector<uint8_t> bm = frame_bm(s, 0);
                std::vector<uint8_t> pbm(bm.size());
                // The result needs no check: write_sprites has already converted this same frame
                // and would have thrown.
                BMtoPBM(bm, pbm);
                PutPBMMasked(Word(x), GALLERY_Y, pbm);
                x = Integer(x + GALLERY_STEP);
            }
    centred(146, DIM, "shoot them before the energy runs out");
    SetFont(USER_FONT);
    centred(164, WHITE, "a life every third level");
    centred(182, GOLD, "PRESS ANY KEY");
}

void save_screen(const std::string& name, const Palette& pal) { SaveSCR(name, pal, SCREEN_H); }

// --- icons -------------------------------------------------------------------

constexpr std::array<int, 6> ICON_SIZES = {16, 32, 48, 64, 128, 256};

icon_art::Rgb8 rgb8(const Palette& pal, int i) {
    auto v = [&](int k) { return uint8_t((pal[size_t(3 * i + k)] * 255 + 31) / 63); };
    return {v(0), v(1), v(2)};
}

icon_art::Sprite ship_sprite(const std::vector<SpriteSource>& sprites, const Palette& pal) {
    for (const SpriteSource& s : sprites) {
        if (s.name != "PLAYER") continue;
        const std::vector<uint8_t> bm = frame_bm(s, 0);
        icon_art::Sprite ship{s.width, s.height, std::vector<uint8_t>(bm.begin() + 2, bm.end()), {}};
        for (int i = 0; i < 256; ++i) ship.colours[size_t(i)] = rgb8(pal, i);
        return ship;
    }
    throw std::runtime_error("sprites.txt has no PLAYER");
}

// The editor's icon in the game palette's colours.
icon_art::EditorColours editor_colours(const Palette& pal) {
    icon_art::EditorColours c;
    c.panel = rgb8(pal, BACKGROUND_FIRST + 2);
    c.panel_edge = rgb8(pal, hue_colour("grey", 4));
    const char* swatch_hues[] = {"red",  "orange", "yellow",  "lime", "green", "teal",  "cyan",  "sky",
                                 "blue", "violet", "magenta", "pink", "grey",  "brown", "flesh", "grey"};
    for (size_t i = 0; i < c.swatches.size(); ++i) c.swatches[i] = rgb8(pal, hue_colour(swatch_hues[i], i < 15 ? 6 : 2));
    c.pencil = rgb8(pal, hue_colour("yellow", 6));
    c.pencil_dark = rgb8(pal, hue_colour("orange", 5));
    c.wood = rgb8(pal, hue_colour("flesh", 5));
    c.lead = rgb8(pal, hue_colour("grey", 0));
    c.eraser = rgb8(pal, hue_colour("pink", 5));
    c.band = rgb8(pal, hue_colour("grey", 6));
    return c;
}

void write_icons(const std::vector<SpriteSource>& sprites, const std::string& dir) {
    const Palette pal = game_palette();
    const icon_art::Sprite ship = ship_sprite(sprites, pal);
    const icon_art::EditorColours colours = editor_colours(pal);
    for (int size : ICON_SIZES) {
        const std::string n = std::to_string(size);
        const std::string apps = dir + "/hicolor/" + n + "x" + n + "/apps/";
        std::filesystem::create_directories(apps);
        icon_art::write_png(apps + "blixor97.png", icon_art::sprite_icon(ship, size), size);
        icon_art::write_png(apps + "tavi.png", icon_art::editor_icon(colours, size), size);
    }
}

int artgen() {
    if (pc::param_count() == 3 && pc::param_str(1) == "--icons") {
        write_icons(parse_sprites(pc::param_str(2)), pc::param_str(3));
        return 0;
    }
    if (pc::param_count() != 1) {
        std::fprintf(stderr, "usage: artgen SPRITES.TXT | artgen --icons SPRITES.TXT DIR\n");
        return 2;
    }
    const std::vector<SpriteSource> sprites = parse_sprites(pc::param_str(1));
    write_sprites(sprites);
    const Palette pal = game_palette();
    x_set_mode(0, SCREEN_W);
    InitFonts();
    const auto font = GameFont();
    RegisterFont(font.data(), font.size());
    draw_palette_chart();
    save_screen("PALETTE.SCR", pal);
    x_clear_vram();
    draw_help(sprites);
    save_screen("HELP.SCR", pal);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return pc::run_program(argc, argv, artgen);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
}
