// The clipboard screen against the emulated machine: keys through the
// push-back buffer, a click on an entry button through the mouse driver, the
// shown entry checked as plane bytes, and the files Save and Load touch.
#include "ClipScreen.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "Clipboard.h"
#include "X_Bitmap.h"
#include "X_Button.h"
#include "X_Keys.h"
#include "TaviState.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"
#include "units/bitmap_helpers.h"
#include "units/widget_fixture.h"
#include "file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A 4 x 2 BM whose pixels all have colour c.
Bytes bm_of(uint8_t c) {
    // Two size bytes, then room for one row more than the picture has: 14 bytes for 8 pixels.
    Bytes bm(4 * 3 + 2, c);
    bm[0] = 4;
    bm[1] = 2;
    return bm;
}

// Each test queues its keys first and then calls ClipScreen, which works through them until one
// ends the screen. The clipboard is global, so it is emptied before and after each test.
class ClipScreenTest : public widget_test::WidgetMachine {
protected:
    void SetUp() override {
        WidgetMachine::SetUp();
        pc::set_heap_budget(pc::HEAP_BUDGET_BYTES);
        ClipInit();
        HideMouse();
    }
    void TearDown() override {
        // Keys a test left unread would otherwise be taken by the next test's screen.
        FlushKeys();
        ClipInit();
        WidgetMachine::TearDown();
    }
    // Entry i is named Ei.PBM and filled with colour i, so a single pixel tells which entry was
    // shown or handed back. The true width is 3 although the BM is 4 wide. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void add_entries(int n) {
        for (int i = 1; i <= n; ++i)
            ASSERT_TRUE(ClipAddBM("E" + std::to_string(i) + ".PBM", bm_of(uint8_t(i)), 3));
    }
    // ClipScreen fills dest with the BM handed back, size bytes first, so dest[2] is its first
    // pixel; width receives the true width.
    Bytes dest = Bytes(WORK_BYTES, 0);
    Byte width = 0;
};

TEST_F(ClipScreenTest, DigitKeyShowsThatEntryAndEnterHandsItBack) {
    add_entries(5);
    // Digit keys count from 0 while ClipCurrent counts from 1, so key 3 selects entry 4.
    PushKeys("3\r");
    ASSERT_TRUE(ClipScreen(dest, width));
    EXPECT_EQ(ClipCurrent, 4);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(dest[0], 4);
    EXPECT_EQ(dest[2], 4);  // the fourth entry's colour
    // The entry is drawn below its buttons.
    EXPECT_EQ(widget_test::pixel(2, ClipListY + 1), 4);
    // The corner opposite (2, ClipListY + 1) in a 4 x 2 picture. Column 2 + 3 = 5 is drawn too,
    // although the true width is only 3.
    EXPECT_EQ(widget_test::pixel(5, ClipListY + 2), 4);
    EXPECT_FALSE(Button_Exists(100));
    EXPECT_FALSE(Button_Exists(114));
}

TEST_F(ClipScreenTest, ClickOnTheTwelfthEntryButtonShowsItDirectly) {
    add_entries(14);
    ClipCurrent = 1;
    // ClipScreen keeps control until a key ends it, so the click has to come from a timed task.
    // The task looks up the button only when it runs, once the screen has made its buttons. Button
    // 122 belongs to entry 12, as 110 + 12.
    const int id = pc::add_task(pc::now_ns() + 10 * widget_test::NS_PER_MS, [this](int64_t) {
        Button_Rec rec;
        Get_Button(122, rec);
        move((rec.x1 + rec.x2) / 2, (rec.y1 + rec.y2) / 2, 1);
        button(widget_test::LEFT, true, 30);
        button(widget_test::LEFT, false, 80);
        return INT64_MAX;  // once
    });
    PushKeys("");
    // Enter arrives after the click has been handled.
    const int enter = pc::add_task(pc::now_ns() + 400 * widget_test::NS_PER_MS, [](int64_t) {
        PushKeys("\r");
        return INT64_MAX;  // once
    });
    ShowMouse();
    ASSERT_TRUE(ClipScreen(dest, width));
    // The click task holds a pointer to this fixture, so it must not stay registered after the
    // test.
    pc::remove_task(id);
    pc::remove_task(enter);
    EXPECT_EQ(ClipCurrent, 12);
    EXPECT_EQ(dest[2], 12);
}

// The top row's buttons act as their keys: Kill removes the current entry,
// Get hands the one then current back.
TEST_F(ClipScreenTest, KillAndGetButtonsActAsTheirKeys) {
    add_entries(3);
    ClipCurrent = 2;
    std::vector<int> tasks;
    const auto click_later = [&](ID_Typ id, int64_t at_ms) {
        tasks.push_back(pc::add_task(pc::now_ns() + at_ms * widget_test::NS_PER_MS, [this, id](int64_t) {
            Button_Rec rec;
            Get_Button(id, rec);
            move((rec.x1 + rec.x2) / 2, (rec.y1 + rec.y2) / 2, 1);
            button(widget_test::LEFT, true, 30);
            button(widget_test::LEFT, false, 80);
            return INT64_MAX;  // once
        }));
    };
    click_later(103, 10);   // Kill
    click_later(104, 400);  // Get
    ShowMouse();
    const bool got = ClipScreen(dest, width);
    for (int t : tasks) pc::remove_task(t);
    EXPECT_EQ(ClipLast(), 2);
    EXPECT_EQ(ClipShortName(2), "E3");
    ASSERT_TRUE(got);
    EXPECT_EQ(ClipCurrent, 1);
    EXPECT_EQ(dest[2], 1);  // the first entry's colour
}

TEST_F(ClipScreenTest, KillRenumbersAndLeavesTheCurrentNumberWithoutEntry) {
    add_entries(3);
    ClipCurrent = 1;
    // K removes entry 1 and the later ones move down, so E2 becomes number 1. The current number
    // drops to 0, which has no entry, and Enter therefore hands nothing back.
    PushKeys("K\r");
    EXPECT_FALSE(ClipScreen(dest, width));
    EXPECT_EQ(ClipLast(), 2);
    EXPECT_EQ(ClipCurrent, 0);
    EXPECT_EQ(ClipShortName(1), "E2");
    PushKeys("K\x1b");  // nothing to remove at 0
    EXPECT_FALSE(ClipScreen(dest, width));
    EXPECT_EQ(ClipLast(), 2);
}

TEST_F(ClipScreenTest, EscHandsNothingBackAndArrowsStepThroughEntries) {
    add_entries(3);
    ClipCurrent = 1;
    // An arrow key is a zero byte followed by its scan code: right, right, left takes 1 to 2. The
    // length 6 is needed because a string built from the literal alone would end at the first zero
    // byte.
    PushKeys(std::string("\0\x4d\0\x4d\0\x4b", 6) + "\x1b");
    EXPECT_FALSE(ClipScreen(dest, width));
    EXPECT_EQ(ClipCurrent, 2);
    // Four steps from 2 give 6 although there are only three entries: the current number is not
    // held to the last entry.
    PushKeys("++++G");  // beyond the last entry: nothing to hand back
    EXPECT_FALSE(ClipScreen(dest, width));
    EXPECT_EQ(ClipCurrent, 6);
}

// Whether the screen's message line shows exactly s.
bool clip_shows(const std::string& s) {
    // Collects the band of pixels at the bottom of the screen that holds the message, so texts are
    // compared as drawn.
    const auto line = [] {
        std::vector<uint8_t> v;
        for (int y = GetMaxY - LineHeight() - 8; y < GetMaxY; ++y)
            for (int x = 0; x < GetMaxX; ++x) v.push_back(widget_test::pixel(x, y));
        return v;
    };
    // The pixels must be read before ClipMessage draws over them. Afterwards the line shows s
    // whatever the result, so a second call would compare with s and not with the screen's own
    // message.
    const std::vector<uint8_t> shown = line();
    ClipMessage(s);
    return line() == shown;
}

TEST_F(ClipScreenTest, SaveOnAnEmptyClipboardSaysThereIsNoBitmap) {
    bitmap_test::InScratchDir dir("tavi_clip_");
    PushKeys("S\x1b");
    ClipScreen(dest, width);
    EXPECT_TRUE(fs::is_empty("."));
    EXPECT_TRUE(clip_shows("No Bitmap on Clipboard."));
    add_entries(1);
    // The message numbers entries from 0, like the digit keys, so current number 3 is reported as
    // No.2.
    ClipCurrent = 3;
    PushKeys("S\x1b");
    ClipScreen(dest, width);
    EXPECT_TRUE(clip_shows("No.2 have no Bitmap to save."));
}

TEST_F(ClipScreenTest, SaveWithoutEntryWritesNothingAndSaveWithOneWritesThePBM) {
    bitmap_test::InScratchDir dir("tavi_clip_");
    add_entries(2);
    ClipCurrent = 7;
    PushKeys("S\x1b");
    ClipScreen(dest, width);
    EXPECT_TRUE(fs::is_empty("."));
    ClipCurrent = 2;
    ClipLastName.clear();
    // S asks for a name, Enter ends it and Esc leaves the screen; the typed OUT is completed to
    // OUT.PBM.
    PushKeys("SOUT\r\x1b");
    ClipScreen(dest, width);
    ASSERT_TRUE(fs::exists("OUT.PBM"));
    // The file has no spare row: 10 bytes, against the 14 of the BM buffer from bm_of.
    EXPECT_EQ(fs::file_size("OUT.PBM"), 4 * 2 + 2u);
    EXPECT_EQ(ClipLastName, "OUT.PBM");
}

// An entry that cannot be written: the message line says why, the
// clipboard and the old file stay, and the screen goes on.
TEST_F(ClipScreenTest, ASaveThatCannotBeWrittenSaysWhyAndTheScreenGoesOn) {
    bitmap_test::InScratchDir dir("tavi_clip_");
    add_entries(2);
    ClipCurrent = 2;
    ClipLastName.clear();
    PushKeys("SNODIR\\OUT\r\x1b");
    ClipScreen(dest, width);
    EXPECT_TRUE(clip_shows("Not saved: path not found"));
    std::ofstream("OLD.PBM") << "old";
    ClipLastName.clear();
    {
        FileSizeLimit full(2);
        PushKeys("SOLD\r\x1b");
        ClipScreen(dest, width);
    }
    EXPECT_TRUE(clip_shows("Not saved: write fault (File too large)"));
    EXPECT_EQ(fs::file_size("OLD.PBM"), 3u);
    EXPECT_EQ(ClipLast(), 2);
    EXPECT_EQ(ClipLastName, "OLD.PBM") << "proposed again";
}

// The file listing names files only: a folder named like a picture is not
// among them, and the list looks as if the folder were not there.
TEST_F(ClipScreenTest, DirectoryListsFilesButNoFolders) {
    bitmap_test::InScratchDir dir("tavi_clip_");
    std::ofstream("A.PBM") << "a";
    std::ofstream("B.PBM") << "b";
    const auto listing = [this] {
        PushKeys("D\r\x1b");
        ClipScreen(dest, width);
        std::vector<uint8_t> v;
        for (int y = GetMaxY - 4 * LineHeight(); y < GetMaxY - LineHeight() - 8; ++y)
            for (int x = 0; x < GetMaxX; ++x) v.push_back(widget_test::pixel(x, y));
        return v;
    };
    const std::vector<uint8_t> files_only = listing();
    EXPECT_NE(std::count(files_only.begin(), files_only.end(), 0), std::ptrdiff_t(files_only.size()));
    fs::create_directory("DIR.PBM");
    EXPECT_EQ(listing(), files_only);
}

TEST_F(ClipScreenTest, LoadAddsAPBMFileWithWidthFourTimesW4) {
    bitmap_test::InScratchDir dir("tavi_clip_");
    // Byte 0 holds the width divided by 4, so 10 stands for 40 pixels: 4 * 10 * 2 + 2 = 82 bytes.
    Bytes pbm(4 * 10 * 2 + 2, 9);
    pbm[0] = 10;
    pbm[1] = 2;
    { std::ofstream("WIDE.PBM", std::ios::binary).write(reinterpret_cast<const char*>(pbm.data()), std::streamsize(pbm.size())); }
    // The first Enter ends the file name, the second hands the loaded entry back.
    PushKeys("LWIDE\r\r");
    ASSERT_TRUE(ClipScreen(dest, width));
    EXPECT_EQ(ClipLast(), 1);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(ClipFullName(1), "WIDE.PBM");
    PushKeys("L\bNONE\r\x1b");  // Backspace first clears the proposed name
    ClipScreen(dest, width);
    EXPECT_EQ(ClipLast(), 1);
}

}  // namespace
