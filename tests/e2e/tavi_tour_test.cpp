// tavi end to end, headless: a tour through every screen and menu that
// leaves each without changing anything (the Mode menu, the Soft dialog, the
// clipboard screen, Get and Fill from the tools menu; the palette editor
// from the colour menu; a help page; the load, save and Dir prompts) must
// come back to the very main screen it started from, pixel for pixel, in a
// small, a tall and a wide mode. Anything a menu leaves behind shows as a difference.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e_pictures.h"
#include "program_runner.h"

namespace {

struct TourMode {
    const char* mode;
    int width, height;
};

class TaviTour : public ::testing::TestWithParam<TourMode> {
protected:
    e2e::ScratchDir dir;
};

// The pointer rests on the title line's right end for both screenshots.
std::string shot(const std::string& name) { return "move 2 2\nwait 3\nshot " + name + "\n"; }

TEST_P(TaviTour, EveryMenuLeftWithEscBringsBackTheMainScreenUntouched) {
    const std::string esc = "key Esc\nwait 5\n";
    // Each trip leaves the main screen and comes back to it.
    const std::vector<std::pair<std::string, std::string>> trips = {
        {"mode_menu", "key t\nwait 5\nkey m\nwait 5\n" + esc + esc},
        {"soft_dialog", "key t\nwait 5\nkey S\nwait 5\n" + esc + esc},
        {"clipboard", "key t\nwait 5\nkey p\nwait 10\n" + esc + esc},
        {"get_cancelled", "key t\nwait 5\nkey g\nwait 5\n" + esc + esc},
        {"fill_cancelled", "key t\nwait 5\nkey f\nwait 5\n" + esc + esc},
        {"palette_editor", "key p\nwait 5\nkey e\nwait 10\n" + esc + esc},
        {"help", "key F1\nwait 30\nkey Space\nwait 100\n"},
        {"load_dialog", "key l\nwait 5\n" + esc},
        {"save_dialog", "key s\nwait 5\n" + esc},
        {"dir_prompt", "key d\nwait 5\n" + esc},
    };
    std::string s = "wait 40\n" + shot("start.png");
    for (const auto& [name, keys] : trips) s += keys + shot(name + ".png");
    s += esc;
    const e2e::Outcome r = e2e::run("tavi", dir.path(), {"/m", GetParam().mode},
                                    {e2e::script_env(dir.path(), s), e2e::shots_env(dir.path())});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const e2e::Picture start = e2e::read_png(dir.path() / "start.png");
    ASSERT_EQ(start.width, GetParam().width);
    ASSERT_EQ(start.height, GetParam().height);
    for (const auto& [name, keys] : trips) {
        const e2e::Picture p = e2e::read_png(dir.path() / (name + ".png"));
        ASSERT_EQ(p.width, start.width) << name;
        ASSERT_EQ(p.height, start.height) << name;
        int differ = 0, first_x = -1, first_y = -1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y) != start.at(x, y) && differ++ == 0) first_x = x, first_y = y;
        EXPECT_EQ(differ, 0) << name << ": first difference at (" << first_x << ", " << first_y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TaviTour,
                         ::testing::Values(TourMode{"0", 320, 200}, TourMode{"8", 360, 480},
                                           TourMode{"4", 376, 282}),
                         [](const auto& info) { return std::string("mode") + info.param.mode; });

}  // namespace
