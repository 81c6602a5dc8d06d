// hwshow end to end: its report of the emulated machine, line by line.
#include <gtest/gtest.h>

#include "program_runner.h"

namespace {
// The lines that do not depend on the mouse setting. Each test of a successful run copies them and
// appends its own mouse lines, then compares the entire output, so an extra or missing line fails
// too.
const std::vector<std::string> HEAD = {
    "Hardware detection demo...",
    "",
    "Graphics Card    : VGA Color",
    "Processor        : Intel 80486",
    "Math Co-Processor: Intel 80387",
};
}  // namespace

TEST(Hwshow, ReportsTheEmulatedMachineWithItsMouseDriver) {
    e2e::ScratchDir dir;
    // No PLANOR_MOUSE is given here, so this also fixes the default: the driver is present, with a
    // PS/2 mouse.
    const e2e::Outcome r = e2e::run("hwshow", dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> want = HEAD;
    want.push_back("Mouse Driver     : installed (Mouse Driver vers 8.20)");
    want.push_back("                   PS/2 Mouse on IRQ 12 with 3 buttons.");
    EXPECT_EQ(e2e::lines(r.out), want);
}

TEST(Hwshow, WithoutMouseDriverSaysNotInstalled) {
    e2e::ScratchDir dir;
    const e2e::Outcome r = e2e::run("hwshow", dir.path(), {}, {"PLANOR_MOUSE=none"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> want = HEAD;
    // Without a driver this is the last line; no line about type and IRQ may follow.
    want.push_back("Mouse Driver     : not installed");
    EXPECT_EQ(e2e::lines(r.out), want);
}

// The driver's information call reports how the mouse is attached; hwshow
// names each type with its IRQ.
TEST(Hwshow, NamesEachDriverTypeWithItsIrq) {
    // "PS2" is in capitals although the program lists the choice as "ps2", which checks that case
    // does not matter.
    const struct {
        const char* setting;
        const char* line;
    } cases[] = {
        {"bus", "Bus Mouse on IRQ 5 with 3 buttons."},
        {"serial", "Serial Mouse on IRQ 4 with 3 buttons."},
        {"inport", "Inport Mouse on IRQ 5 with 3 buttons."},
        {"PS2", "PS/2 Mouse on IRQ 12 with 3 buttons."},
    };
    for (const auto& c : cases) {
        e2e::ScratchDir dir;
        const e2e::Outcome r = e2e::run("hwshow", dir.path(), {}, {std::string("PLANOR_MOUSE=") + c.setting});
        EXPECT_EQ(r.exit_code, 0) << c.setting << r.err;
        std::vector<std::string> want = HEAD;
        want.push_back("Mouse Driver     : installed (Mouse Driver vers 8.20)");
        // The indent of 19 spaces places the text under the values, after "Mouse Driver     : ".
        want.push_back(std::string("                   ") + c.line);
        EXPECT_EQ(e2e::lines(r.out), want) << c.setting;
    }
}

TEST(Hwshow, AnUnknownMouseSettingEndsTheRunNamingTheChoices) {
    e2e::ScratchDir dir;
    const e2e::Outcome r = e2e::run("hwshow", dir.path(), {}, {"PLANOR_MOUSE=trackball"});
    EXPECT_EQ(r.exit_code, 2);
    // The variable's name and the list of choices are searched for separately, leaving the wording
    // around them free.
    EXPECT_NE(r.err.find("PLANOR_MOUSE"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("none, bus, serial, inport, ps2"), std::string::npos) << r.err;
}
