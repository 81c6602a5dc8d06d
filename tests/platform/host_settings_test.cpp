// Host settings read from the environment: whole numbers clamped or
// ignored with a line naming the variable, choices that end the run, and
// the screenshot folder made when it is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/host/settings.h"

using namespace pc;

namespace {
// The expected messages below spell this name out, so a new name has to be changed there as well.
constexpr const char* VAR = "PLANOR_TEST_SETTING";

class HostSettings : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so a value left set would reach the tests that
    // run later in it.
    void TearDown() override { unsetenv(VAR); }
    // The setting read with VAR=value; what it said on stderr in `said`.
    std::optional<long> read_int(const char* value, long lo, long hi, std::string& said) {
        // The last argument makes setenv replace an older value. The table test calls this once
        // per row and would otherwise keep reading its first row.
        setenv(VAR, value, 1);
        ::testing::internal::CaptureStderr();
        // The capture is open only around this call, and it must be closed on each pass because
        // gtest allows one stderr capture at a time.
        const auto v = int_setting(VAR, lo, hi);
        said = ::testing::internal::GetCapturedStderr();
        return v;
    }
};
}  // namespace

// A number too large even for 64 bits still counts as a number and is clamped on the side of its
// sign: up to 16, or down to 1 with a minus. Digits followed by a letter, such as 2x, are text as
// a whole and give no value.
TEST_F(HostSettings, WholeNumbersOutsideTheRangeAreClampedAndTextIsIgnoredEachWithOneLine) {
    struct Case {
        const char* value;
        std::optional<long> want;
        const char* says;  // "" when nothing is to be said
    } cases[] = {
        {"3", 3, ""},
        {"16", 16, ""},
        {"0", 1, "PLANOR_TEST_SETTING=0 is outside 1 to 16: using 1"},
        {"-1", 1, "PLANOR_TEST_SETTING=-1 is outside 1 to 16: using 1"},
        {"17", 16, "using 16"},
        {"99999999999", 16, "PLANOR_TEST_SETTING=99999999999 is outside 1 to 16: using 16"},
        {"99999999999999999999999", 16, "using 16"},  // beyond 64 bits
        {"-99999999999999999999999", 1, "using 1"},
        {"abc", std::nullopt, "PLANOR_TEST_SETTING=abc is not a whole number (1 to 16): ignored"},
        {"2x", std::nullopt, "not a whole number"},
        {" ", std::nullopt, "not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string said;
        EXPECT_EQ(read_int(c.value, 1, 16, said), c.want);
        // An empty says demands complete silence. Otherwise a part of the message is enough, but
        // the newline count still fails a setting that reports twice.
        if (*c.says) {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

// An empty value counts as unset and stays silent, unlike the single blank in the table above,
// which is reported as text.
TEST_F(HostSettings, UnsetOrEmptyIsNoValueAndNoLine) {
    std::string said;
    EXPECT_EQ(read_int("", 1, 16, said), std::nullopt);
    EXPECT_EQ(said, "");
    unsetenv(VAR);
    // Called directly, because read_int would set the variable again.
    EXPECT_EQ(int_setting(VAR, 1, 16), std::nullopt);
}

// The result is the position in the list, so Headless gives 1. The fallback 7 is no position in
// the list, which shows that it comes back unchanged.
TEST_F(HostSettings, ChoicesMatchWithoutCaseAndAnythingElseEndsTheRunListingThem) {
    setenv(VAR, "Headless", 1);
    EXPECT_EQ(choice_setting(VAR, {"sdl", "headless"}, 7), 1);
    unsetenv(VAR);
    EXPECT_EQ(choice_setting(VAR, {"sdl", "headless"}, 7), 7);
    setenv(VAR, "window", 1);
    // gtest runs the statement in a child process, so the exit does not end this test run. The
    // text is matched against the child's stderr.
    EXPECT_EXIT(choice_setting(VAR, {"sdl", "headless"}, 0), ::testing::ExitedWithCode(EXIT_SETTING_ERROR),
                "planor: PLANOR_TEST_SETTING=window is not one of: sdl, headless");
}

// Each call passes the opposite of the expected answer as its fallback, so a word that was not
// recognised cannot pass by luck.
TEST_F(HostSettings, FlagsTakeTheUsualWordsForOnAndOff) {
    for (const char* on : {"1", "yes", "ON", "true"}) {
        setenv(VAR, on, 1);
        EXPECT_TRUE(flag_setting(VAR, false)) << on;
    }
    for (const char* off : {"0", "no", "off", "False"}) {
        setenv(VAR, off, 1);
        EXPECT_FALSE(flag_setting(VAR, true)) << off;
    }
    setenv(VAR, "2", 1);
    EXPECT_EXIT(flag_setting(VAR, false), ::testing::ExitedWithCode(EXIT_SETTING_ERROR), "is not one of");
}

// This test is outside the fixture, so it has to unset its variable and remove its folders itself.
TEST(HostShotsFolder, AMissingFolderIsCreatedWithItsParents) {
    // The process id keeps test runs going on at the same time apart. Nothing is created here, so
    // shots_folder has to make base and a as well as b.
    const auto base = std::filesystem::temp_directory_path() / ("planor_shots_" + std::to_string(::getpid()));
    const auto want = base / "a" / "b";
    setenv("PLANOR_SHOTS", want.c_str(), 1);
    EXPECT_EQ(shots_folder(), want);
    EXPECT_TRUE(std::filesystem::is_directory(want));
    unsetenv("PLANOR_SHOTS");
    EXPECT_EQ(shots_folder(), ".");
    std::filesystem::remove_all(base);
}
