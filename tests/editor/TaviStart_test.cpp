// TaviStart: the command line, case by case.
#include "TaviStart.h"

#include <gtest/gtest.h>

namespace {

TEST(TaviCommand, ParametersGiveTheModeTheNameOrTheUsage) {
    struct Case {
        std::vector<std::string> params;
        bool usage;
        int mode;
        std::string name;
    };
    // A lone /m gives mode 0, and the word after /H or /x is not taken as a name. -2 passes as a
    // number, while 12a and a value beyond 32 bits give BAD_MODE_NUMBER but keep a following name.
    // A lower-case /h asks for the usage even inside a word; /H does not.
    const Case cases[] = {
        {{}, false, 0, ""},
        {{"pic.gif"}, false, 0, "pic.gif"},
        {{"/m"}, false, 0, ""},
        {{"/m", "3"}, false, 3, ""},
        {{"/m", "8", "pic.pbm"}, false, 8, "pic.pbm"},
        {{"/H"}, false, 0, ""},
        {{"/H", "8"}, false, 0, ""},
        {{"?"}, true, 0, ""},
        {{"/?"}, true, 0, ""},
        {{"a/hb"}, true, 0, ""},
        {{"/m", "x"}, false, BAD_MODE_NUMBER, ""},
        {{"/m", "12a", "p.pbm"}, false, BAD_MODE_NUMBER, "p.pbm"},
        {{"/m", ""}, false, BAD_MODE_NUMBER, ""},
        {{"/m", "99999999999"}, false, BAD_MODE_NUMBER, ""},
        {{"/m", "-2"}, false, -2, ""},
        {{"/x", "5", "n"}, false, 0, ""},
    };
    for (const auto& c : cases) {
        // The joined parameters tell which row failed.
        std::string what;
        for (const auto& p : c.params) what += p + " ";
        const TaviCommand t = ParseTaviCommand(c.params);
        EXPECT_EQ(t.usage, c.usage) << what;
        EXPECT_EQ(t.mode, c.mode) << what;
        EXPECT_EQ(t.name, c.name) << what;
    }
}

TEST(TaviCommand, UsageTextHasItsSixLines) {
    const auto u = UsageLines();
    // ASSERT stops the test here, so a shorter list is not indexed past its end.
    ASSERT_EQ(u.size(), 6u);
    EXPECT_EQ(u[0], "");
    EXPECT_EQ(u[1], "usage : tavi [/?]   or  tavi [/m xx] [filename]");
    EXPECT_EQ(u[2], "");
}

}  // namespace
