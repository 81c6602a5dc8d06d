// PalEdit: the two nearest-colour searches, the default palette, the
// palette file's sizes and what loading each sets, the arrow moves of both
// grid layouts, and the palette editor page driven by its keys (a value
// step, Match after a palette with two entries swapped, Xload).
#include "PalEdit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ColourMatch.h"
#include "PalFile.h"
#include "TaviKeys.h"
#include "X_Box.h"
#include "X_Text.h"
#include "platform/machine.h"
#include "editor_fixture.h"
#include "file_size_limit.h"

namespace {

using editor_test::EditorMachine;
using editor_test::ext;
namespace fs = std::filesystem;

// A palette far from (30, 30, 30) everywhere but where a test puts entries.
Palette768 far_palette() {
    Palette768 p{};
    for (size_t i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = 63;
    return p;
}
void set(Palette768& p, int i, int r, int g, int b) {
    p[size_t(3 * i)] = uint8_t(r), p[size_t(3 * i + 1)] = uint8_t(g), p[size_t(3 * i + 2)] = uint8_t(b);
}

TEST(NearestColour, EarlyStopTakesTheFirstEntryWithinTwoTheFullSearchTheNearest) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 4>> entries;  // index, r, g, b
        int early, full;
    };
    const Case cases[] = {
        {"sqrt 2 at 5, exact at 9", {{5, 31, 31, 30}, {9, 30, 30, 30}, {2, 40, 40, 40}}, 5, 9},
        {"ties go to the lowest index", {{7, 33, 30, 30}, {4, 30, 27, 30}}, 4, 4},
        {"exact match later than a far one", {{1, 35, 30, 30}, {200, 30, 30, 30}}, 200, 200},
        {"distance exactly 2 stops the early search", {{3, 32, 30, 30}, {8, 30, 30, 31}}, 3, 8},
    };
    for (const auto& c : cases) {
        Palette768 p = far_palette();
        for (const auto& e : c.entries) set(p, e[0], e[1], e[2], e[3]);
        EXPECT_EQ(NearestColor(p, 30, 30, 30), c.early) << c.what;
        EXPECT_EQ(NearestColorFull(p, 30, 30, 30), c.full) << c.what;
    }
    // Every entry farther than the start distance of 500 cannot happen with
    // 6-bit values; an all-equal palette gives entry 0.
    const Palette768 same{};
    EXPECT_EQ(NearestColorFull(same, 63, 63, 63), 0);
}

class PaletteFiles : public EditorMachine {};

TEST_F(PaletteFiles, DefaultPaletteIsTheRgbCubeAndFourGreysInPaletteAndDac) {
    Palette768 p{};
    PalDisplay = 1;
    DefaultPal(p);
    EXPECT_EQ(PalDisplay, 0);
    const int i = 3 * 42 + 4 * 6 + 2;
    EXPECT_EQ(p[3 * i], 36);
    EXPECT_EQ(p[3 * i + 1], 40);
    EXPECT_EQ(p[3 * i + 2], 24);
    EXPECT_EQ(pc::inspect::dac(uint8_t(i)), (std::array<uint8_t, 3>{36, 40, 24}));
    const uint8_t greys[] = {12, 25, 50, 63};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pc::inspect::dac(uint8_t(252 + k))[1], greys[k]);
}

TEST_F(PaletteFiles, SavingWrites774BytesAndLoadingSetsDisplayByWhatTheFileHolds) {
    Palette768 p{};
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i % 64);
    Gray3 = 77;
    PalFileName = "MINE.PAL";
    SavePalFile(p);
    ASSERT_EQ(fs::file_size("MINE.PAL"), 774u);

    struct Case {
        size_t size;
        uint8_t display_byte;
        int display;   // PalDisplay after loading
        int gray3;     // Gray3 after loading (set to 5 before)
    };
    const Case cases[] = {{768, 0, 1, 5}, {774, 0, 1, 77}, {775, 0, 0, 77}, {775, 1, 1, 77}};
    std::ifstream in("MINE.PAL", std::ios::binary);
    std::vector<char> saved((std::istreambuf_iterator<char>(in)), {});
    for (const auto& c : cases) {
        std::vector<char> b(saved.begin(), saved.begin() + std::min(c.size, saved.size()));
        if (c.size == 775) b.push_back(char(c.display_byte));
        std::ofstream("CUT.PAL", std::ios::binary).write(b.data(), std::streamsize(b.size()));
        PalFileName = "cut.pal";
        PalDisplay = uint8_t(1 - c.display);
        Gray3 = 5;
        Palette768 q{};
        ASSERT_TRUE(LoadPalFile(q)) << c.size;
        EXPECT_EQ(q, p) << c.size;
        EXPECT_EQ(PalDisplay, c.display) << c.size;
        EXPECT_EQ(Gray3, c.gray3) << c.size;
        EXPECT_EQ(pc::inspect::dac(10)[0], 30) << "the DAC shows the loaded palette";
    }
    // Shorter than a palette: refused, nothing changes.
    std::ofstream("SHORT.PAL", std::ios::binary).write(saved.data(), 700);
    PalFileName = "SHORT.PAL";
    Palette768 q{};
    q[0] = 9;
    EXPECT_FALSE(LoadPalFile(q));
    EXPECT_EQ(q[0], 9);
}

TEST_F(PaletteFiles, ValuesAboveSixBitsLoadAsTheDacShowsThem) {
    std::vector<char> b(768, char(0x7F));  // 127: the DAC shows 63
    b[3] = char(0xC5);                     // 197: the DAC shows 5
    std::ofstream("WIDE.PAL", std::ios::binary).write(b.data(), std::streamsize(b.size()));
    PalFileName = "WIDE.PAL";
    Palette768 q{};
    ASSERT_TRUE(LoadPalFile(q));
    EXPECT_EQ(q[0], 63);
    EXPECT_EQ(q[3], 5);
    EXPECT_EQ(pc::inspect::dac(1)[0], 5);
    EXPECT_EQ(NearestColorFull(q, 5, 63, 63), 1) << "the search sees the values the screen shows";
}

struct MoveCase {
    int from;
    uint8_t scan;
    int to;
};

TEST_F(PaletteFiles, ArrowMovesOfThe36By7GridReachTheGreyColumn) {
    PalDisplay = 0;
    const MoveCase cases[] = {
        {35, SCAN_RIGHT, 252}, {143, SCAN_RIGHT, 255}, {179, SCAN_RIGHT, 180}, {253, SCAN_LEFT, 71},
        {36, SCAN_UP, 0},      {252, SCAN_UP, 216},    {255, SCAN_DOWN, 255},  {0, SCAN_LEFT, 0},
        {252, SCAN_RIGHT, 0},  {254, SCAN_DOWN, 255},  {215, SCAN_DOWN, 251},  {216, SCAN_DOWN, 216},
        {253, SCAN_UP, 252},   {251, SCAN_RIGHT, 252}, {100, SCAN_LEFT, 99},   {5, SCAN_UP, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(PalArrowMove(c.from, c.scan), c.to) << c.from << " " << int(c.scan);
}

TEST_F(PaletteFiles, ArrowMovesOfThe16By16GridStopAtItsEdges) {
    PalDisplay = 1;
    const MoveCase cases[] = {{16, SCAN_LEFT, 16}, {17, SCAN_LEFT, 16}, {15, SCAN_RIGHT, 15},
                              {14, SCAN_RIGHT, 15}, {10, SCAN_UP, 10},  {26, SCAN_UP, 10},
                              {240, SCAN_DOWN, 240}, {239, SCAN_DOWN, 255}};
    for (const auto& c : cases) EXPECT_EQ(PalArrowMove(c.from, c.scan), c.to) << c.from << " " << int(c.scan);
}

// The page through its keys: P opens the colour menu, E the page; after
// the keys, Esc leaves the page and Esc the menu.
class PalettePage : public EditorMachine {
protected:
    void page(const std::string& keys) { main_keys("PE" + keys + char(KEY_ESC) + char(KEY_ESC)); }
};

TEST_F(PalettePage, ValueStepsChangeTheSelectedColourAndStopAt63) {
    const auto before = pc::inspect::dac(1);
    page(ext(SCAN_RIGHT) + "rrr" + "G");
    EXPECT_EQ(EdPalette[3], before[0] + 3);
    EXPECT_EQ(EdPalette[4], before[1]) << "green of colour 1 is 0: G changes nothing";
    EXPECT_EQ(pc::inspect::dac(1)[0], before[0] + 3);
    page(ext(SCAN_LEFT) + std::string(70, 'r'));
    EXPECT_EQ(EdPalette[3 * 0], 63) << "the page starts on colour 0; steps stop at 63";
}

TEST_F(PalettePage, MatchAfterSwappingTwoEntriesMapsPixelsToWhereTheirColourWent) {
    paint(8, 4, [](int x, int) { return x < 4 ? 3 : 4; });
    Palette768 swapped = EdPalette;
    for (int c = 0; c < 3; ++c) std::swap(swapped[size_t(3 * 3 + c)], swapped[size_t(3 * 4 + c)]);
    PalFileName = "SWAP.PAL";
    SavePalFile(swapped);
    // Load: Backspace empties the proposed name, then the new one; then Match.
    // Match leaves the page by itself; Esc leaves the menu.
    main_keys(std::string("PEL") + char(KEY_BACKSPACE) + "swap" + char(KEY_ENTER) + "M" + char(KEY_ESC));
    EXPECT_EQ(EdPixel(0, 0), 4);
    EXPECT_EQ(EdPixel(7, 3), 3);
    EXPECT_EQ(EdPalette, swapped);
    EXPECT_EQ(PalFileName, "SWAP.PAL");
}

TEST_F(PalettePage, LeavingWithoutMatchKeepsTheIndicesButTakesThePalette) {
    paint(4, 4, [](int, int) { return 1; });
    page(ext(SCAN_RIGHT) + "r");
    EXPECT_EQ(EdPixel(0, 0), 1);
    EXPECT_EQ(EdPalette[3], 1);
}

TEST_F(PalettePage, XloadReadsAPalettePastTheOffsetTheFileTypeProposes) {
    std::vector<char> gif(13 + 768 + 20, 0);
    for (int i = 0; i < 768; ++i) gif[size_t(13 + i)] = char((i % 64) * 4 + 3);
    std::ofstream("PIC.GIF", std::ios::binary).write(gif.data(), std::streamsize(gif.size()));
    FileName = "PIC.GIF";
    page(std::string("X") + char(KEY_ENTER) + char(KEY_ENTER));
    for (int i = 0; i < 768; i += 37) ASSERT_EQ(EdPalette[size_t(i)], i % 64) << i;
    // A file of 768 bytes or less, or an offset past its end, changes nothing.
    const Palette768 kept = EdPalette;
    std::ofstream("TINY.GIF", std::ios::binary).write(gif.data(), 500);
    FileName = "TINY.GIF";
    page(std::string("X") + char(KEY_ENTER) + char(KEY_ENTER));
    EXPECT_EQ(EdPalette, kept);
    FileName = "PIC.GIF";
    page(std::string("X") + char(KEY_ENTER) + char(KEY_BACKSPACE) + "100" + char(KEY_ENTER));
    EXPECT_EQ(EdPalette, kept);
    // A .PCX name proposes -768: the last 768 bytes; a typed 0 the first 768.
    std::vector<char> pcx(1000);
    for (size_t i = 0; i < pcx.size(); ++i) pcx[i] = char(i < 232 ? 40 : 200);
    std::ofstream("PIC.PCX", std::ios::binary).write(pcx.data(), std::streamsize(pcx.size()));
    FileName = "pic.pcx";
    page(std::string("X") + char(KEY_ENTER) + char(KEY_ENTER));
    EXPECT_EQ(EdPalette[0], 50) << "byte 232 on: 200 / 4";
    page(std::string("X") + char(KEY_ENTER) + char(KEY_BACKSPACE) + "0" + char(KEY_ENTER));
    EXPECT_EQ(EdPalette[0], 10) << "from byte 0: 40 / 4";
    EXPECT_EQ(EdPalette[767], 50);
}

TEST_F(PalettePage, ResetRestoresTheDefaultPaletteAndMenuColours) {
    Gray2 = 9;
    page(ext(SCAN_RIGHT) + "rrrE");
    Palette768 def{};
    DefaultPal(def);
    EXPECT_EQ(EdPalette, def);
    EXPECT_EQ(Gray2, 253);
}

TEST_F(PalettePage, MenuColourButtonsTakeThePickedColourUnlessCancelled) {
    // 3: "Which Color ?"; two steps right from colour 0, Enter.
    page(std::string("3") + ext(SCAN_RIGHT) + ext(SCAN_RIGHT) + char(KEY_ENTER));
    EXPECT_EQ(Gray3, 2);
    page(std::string("5") + ext(SCAN_RIGHT) + char(KEY_ESC));
    EXPECT_EQ(Gray5, 255) << "Esc keeps the colour";
}

// The page's note under the grid: Load, Save and Xload say what they did
// there. The page is looked at while it is open, from a machine task that
// then leaves it.
class PalettePageNotes : public PalettePage {
protected:
    // Runs the keys on the page and tells whether the note area showed
    // exactly the note then.
    bool page_shows(const std::string& keys, const std::string& note) {
        bool same = false;
        const int look = pc::add_task(pc::now_ns() + 500'000'000, [&](int64_t) {
            const int y0 = GetMaxY / 2 + LineHeight() + 10;
            const auto area = [&] {
                std::vector<uint8_t> v;
                for (int y = y0; y < y0 + LineHeight() + 9; ++y)
                    for (int x = 0; x < GetMaxX; ++x) v.push_back(editor_test::pixel(x, y));
                return v;
            };
            const std::vector<uint8_t> shown = area();
            box(0, Word(y0), GetMaxX, Word(GetMaxY - 3 * LineHeight()), 0);
            OutTextShadow(5, int16_t(y0 + 7), Gray5, Gray3, note);
            same = area() == shown;
            PushKeys(std::string(2, char(KEY_ESC)));
            return INT64_MAX;  // once
        });
        main_keys("PE" + keys);
        pc::remove_task(look);
        return same;
    }
};

TEST_F(PalettePageNotes, LoadSaveAndXloadSayWhatTheyDidAndBadFilesKeepThePalette) {
    const std::string name_field = std::string(20, char(KEY_BACKSPACE));
    EXPECT_TRUE(page_shows("S" + name_field + "mine" + char(KEY_ENTER), "\"MINE.PAL\" saved."));
    EXPECT_EQ(fs::file_size("MINE.PAL"), 774u);
    EXPECT_TRUE(page_shows("L" + name_field + "mine" + char(KEY_ENTER), "\"MINE.PAL\" loaded."));
    // A file shorter than a palette: the palette stays as it was.
    const Palette768 before = EdPalette;
    std::ofstream("SHORT.PAL", std::ios::binary) << "short";
    EXPECT_TRUE(page_shows("L" + name_field + "short" + char(KEY_ENTER), "\"SHORT.PAL\" is too short: palette kept."));
    EXPECT_EQ(EdPalette, before);
    EXPECT_TRUE(page_shows("L" + name_field + "none" + char(KEY_ENTER), "\"NONE.PAL\" not found: default palette."));
    std::ofstream("TINY.GIF", std::ios::binary) << std::string(500, 'x');
    FileName = "TINY.GIF";
    const Palette768 kept = EdPalette;
    EXPECT_TRUE(page_shows(std::string("X") + char(KEY_ENTER) + char(KEY_ENTER), "No palette at 13 in \"TINY.GIF\"."));
    EXPECT_EQ(EdPalette, kept);
}

// A palette file that cannot be written: the note says why, the old file
// and the palette stay, and the page goes on (the next save works).
TEST_F(PalettePageNotes, ASaveThatCannotBeWrittenSaysWhyAndThePageGoesOn) {
    const std::string name_field = std::string(20, char(KEY_BACKSPACE));
    const Palette768 before = EdPalette;
    EXPECT_TRUE(page_shows("S" + name_field + "nodir\\mine" + char(KEY_ENTER), "Not saved: path not found"));
    std::ofstream("OLD.PAL") << "old";
    {
        FileSizeLimit full(512);
        EXPECT_TRUE(page_shows("S" + name_field + "old" + char(KEY_ENTER), "Not saved: write fault (File too large)"));
    }
    EXPECT_EQ(fs::file_size("OLD.PAL"), 3u);
    EXPECT_EQ(EdPalette, before);
    EXPECT_TRUE(page_shows("S" + name_field + "mine" + char(KEY_ENTER), "\"MINE.PAL\" saved."));
}

class NarrowPalettePage : public PalettePage {
protected:
    Byte mode() const override { return 12; }  // 256 x 200
};

TEST_F(NarrowPalettePage, PromptPanelEndsOnTheScreen) {
    constexpr uint8_t ESC_SCAN = 0x01;
    uint8_t right_edge = 0;
    const int look = pc::add_task(pc::now_ns() + 500'000'000, [&](int64_t) {
        const int y0 = GetMaxY / 2 + LineHeight() + 10;
        right_edge = editor_test::pixel(GetMaxX - 2, y0 + 8);
        // The prompt reads the keyboard itself: Esc comes from the host, for
        // the prompt, then the page, then the menu.
        for (int i = 0; i < 3; ++i)
            for (bool down : {true, false}) {
                pc::HostEvent ev;
                ev.type = pc::HostEvent::Type::Key;
                ev.scancode = ESC_SCAN;
                ev.pressed = down;
                ev.ch = down ? char(KEY_ESC) : 0;
                host_->push_event(ev, pc::now_ns() + (100 * i + (down ? 10 : 50)) * 1'000'000);
            }
        return INT64_MAX;
    });
    main_keys("PEL");
    pc::remove_task(look);
    EXPECT_EQ(right_edge, Gray3) << "the panel's dark right edge";
}

}  // namespace
