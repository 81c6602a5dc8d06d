// ShowHelp against the emulated machine: the tiles in video memory, the
// animation touching only the DAC and only one colour channel, the fade to
// black, and the key that ended the help not reaching the caller.
#include "HelpScreen.h"

#include "HelpText.h"
#include "Planor.h"
#include "TaviScreen.h"
#include "TaviShell.h"
#include "X_Text.h"

#include <array>
#include <cstdint>

#include "X_Keys.h"
#include "X_Palette.h"
#include "platform/devices/keyboard.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"
#include "units/unit_fixture.h"
#include "units/widget_fixture.h"

namespace {

class HelpScreenTest : public widget_test::WidgetMachine {
protected:
    void press_space_after(int64_t ms) {
        for (bool down : {true, false}) {
            pc::HostEvent ev;
            ev.type = pc::HostEvent::Type::Key;
            ev.scancode = 0x39;  // Space
            ev.pressed = down;
            ev.ch = down ? ' ' : 0;
            host_->push_event(ev, pc::now_ns() + (ms + (down ? 0 : 20)) * widget_test::NS_PER_MS);
        }
    }
};

TEST_F(HelpScreenTest, AnimatesOneChannelOfTheTilesThroughTheDacAloneAndEatsTheKey) {
    HideMouse();
    pc::set_random_seed(7);
    press_space_after(300);
    std::vector<uint8_t> vram_mid;
    std::array<std::array<uint8_t, 3>, 3> dac_mid{};
    const int probe = pc::add_task(pc::now_ns() + 200 * widget_test::NS_PER_MS, [&](int64_t) {
        vram_mid = unit_test::snapshot();
        for (int i = 0; i < 3; ++i) dac_mid[size_t(i)] = pc::inspect::dac(uint8_t(1 + 7 * i));
        return INT64_MAX;  // once
    });
    ShowHelp(HELP_TOOLS_MENU);
    pc::remove_task(probe);
    EXPECT_EQ(GetMaxX, 360);
    EXPECT_EQ(GetMaxY, 240);
    EXPECT_FALSE(KeysPressed());
    // Every tile shows colours 1 to 225 at the same places.
    for (auto [x, y, c] : std::vector<std::array<int, 3>>{{0, 0, 1}, {14, 0, 15}, {0, 14, 211}, {15, 15, 1},
                                                          {29, 29, 225}, {345, 225, 1}})
        EXPECT_EQ(widget_test::pixel(x, y), c) << x << "," << y;
    ASSERT_FALSE(vram_mid.empty());
    EXPECT_EQ(vram_mid, unit_test::snapshot()) << "video memory changed after the first frame";
    int lit_channel = -1;
    for (int ch = 0; ch < 3; ++ch)
        if (dac_mid[0][size_t(ch)] != 0) lit_channel = ch;
    ASSERT_NE(lit_channel, -1);
    for (const auto& entry : dac_mid)
        for (int ch = 0; ch < 3; ++ch) {
            if (ch == lit_channel) {
                EXPECT_GE(entry[size_t(ch)], 14);
                EXPECT_LE(entry[size_t(ch)], 43);
            } else {
                EXPECT_EQ(entry[size_t(ch)], 0);
            }
        }
    for (int i : {1, 100, 225, 255}) EXPECT_EQ(pc::inspect::dac(uint8_t(i)), (std::array<uint8_t, 3>{0, 0, 0}));
}

// The help's own screen is 360 pixels wide: every description, drawn with
// its one-pixel shadow, must end inside it, or it is cut. The descriptions
// of a page share one column, but for a name too long for it.
TEST_F(HelpScreenTest, EveryDescriptionFitsTheHelpScreenInItsPagesColumn) {
    ASSERT_NE(x_set_mode(3, 416), 0xFFFF);
    SelectFont();
    constexpr int TEXT_X = 5, SHADOW = 1;
    const int max_x = GetMaxX - SHADOW;
    for (int page = 0; page < HELP_PAGES; ++page) {
        const std::vector<std::string> lines = HelpPage(page);
        const int column = HelpTextColumn(lines, TEXT_X, max_x);
        int in_column = 0;
        for (const std::string& line : lines) {
            const HelpLineParts parts = SplitHelpLine(line);
            ASSERT_FALSE(parts.text.empty()) << line;
            EXPECT_EQ(parts.name + std::string(line.size() - parts.name.size() - parts.text.size(), ' ') + parts.text,
                      line);
            const int x = HelpTextX(parts, TEXT_X, column);
            EXPECT_GT(x, TEXT_X + TextWidth(parts.name)) << "the name and its description apart: " << line;
            EXPECT_LE(x + TextWidth(parts.text), max_x) << "page " << page << ": " << line;
            in_column += x == column;
        }
        // Page 2 has two names too long for its column.
        EXPECT_GE(in_column, int(lines.size()) - 2) << "page " << page;
        if (page != 2) {
            EXPECT_EQ(in_column, int(lines.size())) << "page " << page;
        }
    }
    EXPECT_LE(TEXT_X + TextWidth(CenterPad(HelpTitle(), 350)), GetMaxX);
}

}  // namespace
