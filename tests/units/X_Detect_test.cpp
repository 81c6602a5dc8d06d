// Hardware detection against BIOS and driver answers planted in the vectors.
#include <gtest/gtest.h>

#include "X_Detect.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {
// Replaces int 10h with a BIOS that answers the display combination call
// with the given active display code.
void plant_display_code(uint8_t code) {
    // Calls other than AX=1A00h leave the registers as they came, so this BIOS offers nothing else
    // to fall back on.
    pc::set_vector(0x10, pc::register_handler([code](pc::Regs& r) {
                       // AL=1Ah on return is the BIOS's sign that the call is supported; without
                       // it the code in BL would not count.
                       if (r.ax == 0x1A00) {
                           r.set_al(0x1A);
                           r.set_bl(code);
                       }
                   }));
}
}  // namespace

TEST(DetectVideo, DisplayCombinationCodesMapThroughTheTable) {
    // Codes 0Dh and FFh lie past the last code with a meaning of its own here, 0Ch, and both give
    // 2.
    struct Case {
        uint8_t bios_code, expected;
    } cases[] = {{0x00, 0}, {0x01, 1}, {0x05, 3}, {0x07, 5}, {0x08, 6}, {0x0A, 8},
                 {0x0B, 7}, {0x0C, 8}, {0x0D, 2}, {0xFF, 2}};
    for (const Case& c : cases) {
        pc::reset_machine();
        plant_display_code(c.bios_code);
        EXPECT_EQ(DetectVideo(), c.expected) << "BIOS display code " << int(c.bios_code);
    }
}

TEST(DetectVideo, WithoutDisplayCombinationFallsBackToEgaThenEquipment) {
    pc::reset_machine();
    bool ega = true;
    uint16_t equipment = 0;
    // AL never becomes 1Ah here, which rules out the display combination call. Both handlers
    // capture by reference, so changing ega or equipment below changes the answers without
    // planting again. With ega false BL stays 10h, the sign that no EGA is present.
    pc::set_vector(0x10, pc::register_handler([&](pc::Regs& r) {
                       if (r.ah() == 0x12 && r.bl() == 0x10 && ega) r.bx = 0x0103;  // mono EGA
                   }));
    pc::set_vector(0x11, pc::register_handler([&](pc::Regs& r) { r.ax = equipment; }));
    EXPECT_EQ(DetectVideo(), 3);
    ega = false;
    for (auto [bits, expected] : {std::pair{0, 0}, {1, 2}, {2, 2}, {3, 1}}) {
        // The video bits are bits 4 and 5 of the equipment word: 3 becomes 0030h and gives 1,
        // while 1 and 2 (0010h, 0020h) both give 2.
        equipment = uint16_t(bits << 4);
        EXPECT_EQ(DetectVideo(), expected) << "equipment video bits " << bits;
    }
}

// DOS reports the mouse vector as 0000:0000 while a driver that would answer
// "installed" still sits behind int 33h: only the vector test can say no.
TEST(DetectMouse, ZeroVectorAnswersFalseWithoutCallingTheDriver) {
    pc::reset_machine();
    int calls = 0;
    pc::set_vector(0x33, pc::register_handler([&](pc::Regs& r) {
                       ++calls;
                       if (r.ax == 0x0000) { r.ax = 0xFFFF; r.bx = 3; }
                   }));
    // Taken before the replacement, so the new handler can pass every other DOS call on to the old
    // one.
    const pc::FarPtr dos = pc::get_vector(0x21);
    pc::set_vector(0x21, pc::register_handler([dos](pc::Regs& r) {
                       // AH=35h asks for a vector and AL names it, here 33h; the answer goes in
                       // ES:BX.
                       if (r.ax == 0x3533) {
                           r.es = 0;
                           r.bx = 0;
                       } else {
                           pc::call_far(dos, r);
                       }
                   }));
    // The variable is global and may hold another test's result.
    MouseButtons = 0;
    EXPECT_FALSE(DetectMouse());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(MouseButtons, 0);
}

TEST(DetectMouse, DriverAnswersFillTheResults) {
    pc::reset_machine();
    pc::set_vector(0x33, pc::register_handler([](pc::Regs& r) {
                       // AX=FFFFh means installed, with the button count in BX. Call 0024h packs
                       // two results in CX: 0204h is type 2 in CH and IRQ 4 in CL.
                       if (r.ax == 0x0000) { r.ax = 0xFFFF; r.bx = 2; }
                       else if (r.ax == 0x0024) { r.bx = 0x081A; r.cx = 0x0204; }
                   }));
    ASSERT_TRUE(DetectMouse());
    EXPECT_EQ(MouseButtons, 2);
    EXPECT_EQ(MouseVersion, 0x081A);
    EXPECT_EQ(MouseType, 2);
    EXPECT_EQ(MouseIRQ, 4);
}

TEST(DetectMouse, ResetAnsweringZeroMeansNoDriver) {
    pc::reset_machine();
    // The vector is not zero here, so the refusal has to come from the driver's own answer.
    pc::set_vector(0x33, pc::register_handler([](pc::Regs& r) { r.ax = 0; }));
    EXPECT_FALSE(DetectMouse());
}

TEST(DetectProcessor, HostReportsTheHighestCodesItMatches) {
    EXPECT_EQ(DetectCPU(), 8);
    // The code doubles as the index into CPUNames, so the numbering and the table must change
    // together.
    EXPECT_EQ(CPUNames[DetectCPU()], "Intel 80486");
    EXPECT_EQ(DetectFPU(), 3);
}
