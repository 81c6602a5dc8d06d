// The button manager against the emulated machine: the real mouse driver fed
// with host pointer events, faces checked as plane bytes.
#include "X_Button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "X_Box.h"
#include "platform/dos/runtime.h"
#include "platform/vga/vga_timing.h"
#include "widget_fixture.h"

using namespace widget_test;

namespace {

constexpr uint8_t LIGHT = 31, FACE = 7, DARK = 8, INK = 15, INK_SHADOW = 1;
constexpr Word MAX_TEST_ID = 32;

int g_missed = 0;

class Buttons : public WidgetMachine {
protected:
    void SetUp() override {
        WidgetMachine::SetUp();
        g_missed = 0;
        ButtonMissed = [] { ++g_missed; };
        ButtonRetrace = false;
    }
    void TearDown() override {
        for (Word id = 0; id <= MAX_TEST_ID; ++id) Kill_Button(id);
        ButtonMissed = [] {};
        ButtonRetrace = false;
        WidgetMachine::TearDown();
    }
    // A button in the test colours; the cursor is hidden around the drawing.
    void add(ID_Typ id, Word x, Word y, Byte mask, const std::string& label) {
        HideMouse();
        Add_Button(id, x, y, LIGHT, FACE, DARK, INK, INK_SHADOW, mask, label);
        ShowMouse();
    }
    Button_Rec get(ID_Typ id) {
        Button_Rec r;
        Get_Button(id, r);
        return r;
    }
    // A click at (x, y): pointer there, button down now, up after hold_ms.
    void click(int x, int y, int b = LEFT, int64_t hold_ms = 50) {
        move(x, y);
        button(b, true);
        button(b, false, hold_ms);
    }
    double elapsed_ms(int64_t since_ns) const {
        return double(pc::now_ns() - since_ns) / NS_PER_MS;
    }
};

}  // namespace

TEST_F(Buttons, AddButtonRecordsBoundsFromTheLabelWidthAndDrawsItRaised) {
    add(3, 40, 50, 0xC3, "Load");
    const Button_Rec r = get(3);
    EXPECT_EQ(r.ID, 3);
    EXPECT_EQ(r.x1, 40);
    EXPECT_EQ(r.y1, 50);
    EXPECT_EQ(r.x2, 40 + 4 * 8 + 2);
    EXPECT_EQ(r.y2, 50 + 9 + 1);
    EXPECT_EQ(r.Mask, 0xC3);
    EXPECT_EQ(r.disabled, 0);
    ASSERT_NE(r.label, nullptr);
    EXPECT_EQ(*r.label, "Load");
    EXPECT_EQ(pixel(40, 50), LIGHT);  // top-left edge
    EXPECT_EQ(pixel(74, 60), DARK);   // bottom-right edge
    EXPECT_EQ(pixel(75, 60), 0);      // nothing beyond it
}

TEST_F(Buttons, AddButtonIntGrayLabelsWithTheNumberAndIsThreePixelsWiderThanIt) {
    HideMouse();
    Add_ButtonInt_Gray(9, 20, 30, 0xC1, 300);
    ShowMouse();
    const Button_Rec r = get(9);
    ASSERT_NE(r.label, nullptr);
    EXPECT_EQ(*r.label, "300");
    EXPECT_EQ(r.x2 - r.x1 + 1, TextWidth("300") + 3);
    EXPECT_EQ(r.C1, Gray5);
    EXPECT_EQ(r.C2, Gray4);
    EXPECT_EQ(r.C3, Gray3);
    EXPECT_EQ(r.high, Gray0);
    EXPECT_EQ(r.low, Gray2);
    EXPECT_EQ(pixel(20 + 26, 35), Gray3);  // the right edge is the 27th column
    EXPECT_EQ(pixel(20 + 27, 35), 0);
}

TEST_F(Buttons, NoMouseDriverMeansNoButtonIsEverReported) {
    MyMouseDone();
    pc::set_vector(0x33, pc::FarPtr{});
    MyMouseInit();
    ShowMouse();
    add(1, 10, 10, 0xC3, "Ok");
    ButtonStatus = 1;  // even a stale button state reports nothing
    Mouse_X = 12;
    Mouse_Y = 12;
    EXPECT_EQ(Get_Pressed_Button(), 0);
    EXPECT_EQ(g_missed, 0);
    ButtonStatus = 0;
}

TEST_F(Buttons, NothingIsReportedWhileTheCursorIsHiddenOrNoButtonIsDown) {
    add(1, 10, 10, 0xC3, "Ok");
    move(12, 12);
    EXPECT_EQ(Get_Pressed_Button(), 0);  // no mouse button down
    button(LEFT, true);
    HideMouse();
    EXPECT_EQ(Get_Pressed_Button(), 0);
    EXPECT_EQ(g_missed, 0);
}

// Two buttons over the same point, both taking the left button: the one added
// first wins, whichever it is.
TEST_F(Buttons, OfTwoOverlappingButtonsTheFirstAddedIsReported) {
    struct Case {
        ID_Typ first, second;
    };
    for (const Case c : {Case{1, 2}, Case{2, 1}}) {
        add(c.first, 10, 10, 0xC3, "AAAA");
        add(c.second, 20, 12, 0xC3, "BBBB");
        click(25, 15);
        EXPECT_EQ(Get_Pressed_Button(), c.first);
        Kill_Button(1);
        Kill_Button(2);
    }
}

TEST_F(Buttons, AButtonIsDrawnPressedWhileHeldAndRaisedWhenReported) {
    add(4, 100, 100, 0xC3, "Hold");
    click(110, 104, LEFT, 60);
    int face_while_held = -1;
    const int id = pc::add_task(pc::now_ns() + 30 * NS_PER_MS, [&](int64_t) {
        face_while_held = pixel(100, 100);
        return INT64_MAX;
    });
    const int64_t t0 = pc::now_ns();
    EXPECT_EQ(Get_Pressed_Button(), 4);
    pc::remove_task(id);
    EXPECT_EQ(face_while_held, DARK);  // pressed: the dark edge is at the top left
    EXPECT_EQ(pixel(100, 100), LIGHT);
    EXPECT_GE(elapsed_ms(t0), 60);  // the press lasted until the release
    EXPECT_FALSE(isMouseHidden());
}

TEST_F(Buttons, LeavingAButtonWithBit6EndsThePressWhileStillHeld) {
    add(4, 100, 100, 0xC1, "Hold");
    move(110, 104);
    button(LEFT, true);
    move(200, 150, 30);
    button(LEFT, false, 500);
    const int64_t t0 = pc::now_ns();
    EXPECT_EQ(Get_Pressed_Button(), 4);
    EXPECT_GE(elapsed_ms(t0), 30);
    EXPECT_LT(elapsed_ms(t0), 500);
    EXPECT_EQ(ButtonStatus, 1);  // still held
}

TEST_F(Buttons, AHeldButtonWithMask21hIsReportedOnEveryCallTenMillisecondsApart) {
    add(7, 60, 60, 0x21, "+");
    move(62, 62);
    button(LEFT, true);
    button(LEFT, false, 1000);  // only a way out should a press not end at once
    for (int call = 0; call < 5; ++call) {
        const int64_t t0 = pc::now_ns();
        EXPECT_EQ(Get_Pressed_Button(), 7) << call;
        EXPECT_GE(elapsed_ms(t0), 10) << call;
        EXPECT_LT(elapsed_ms(t0), 40) << call;  // one poll plus drawing, not a whole press
    }
    button(LEFT, false);
    EXPECT_EQ(Get_Pressed_Button(), 0);
}

TEST_F(Buttons, ARightClickOnALeftOnlyButtonCallsButtonMissedAndPauses) {
    add(1, 10, 10, 0xC1, "Left");
    click(14, 14, RIGHT, 5);
    const int64_t t0 = pc::now_ns();
    EXPECT_EQ(Get_Pressed_Button(), 0);
    EXPECT_EQ(g_missed, 1);
    EXPECT_GE(elapsed_ms(t0), 100);
    EXPECT_EQ(pixel(10, 10), LIGHT);  // never drawn pressed
}

TEST_F(Buttons, AClickBesideEveryButtonCallsButtonMissed) {
    add(1, 10, 10, 0xC3, "Left");
    click(200, 100);
    EXPECT_EQ(Get_Pressed_Button(), 0);
    EXPECT_EQ(g_missed, 1);
}

TEST_F(Buttons, ADisabledButtonNeverReportsAndEnableRestoresIt) {
    add(2, 30, 30, 0xC3, "Save");
    HideMouse();
    std::vector<uint8_t> enabled;  // the button as drawn enabled
    for (int y = 29; y <= 41; ++y)
        for (int x = 29; x <= 65; ++x) enabled.push_back(pixel(x, y));
    Disable_Button(2);
    ShowMouse();
    EXPECT_EQ(get(2).disabled, 1);
    // Greyed: the label and its shadow both in the shadow colour, the panel
    // as it was.
    size_t i = 0, label = 0;
    HideMouse();
    for (int y = 29; y <= 41; ++y)
        for (int x = 29; x <= 65; ++x, ++i) {
            const bool was_label = enabled[i] == INK || enabled[i] == INK_SHADOW;
            label += was_label;
            ASSERT_EQ(pixel(x, y), was_label ? INK_SHADOW : enabled[i]) << x << "," << y;
        }
    ShowMouse();
    EXPECT_GT(label, 20u);

    click(34, 34);
    EXPECT_EQ(Get_Pressed_Button(), 0);
    EXPECT_EQ(g_missed, 1);
    pc::delay_ms(100);  // the release has passed

    HideMouse();
    Enable_Button(2);
    ShowMouse();
    int ink = 0;
    for (int y = 30; y <= 40; ++y)
        for (int x = 30; x <= 64; ++x) ink += pixel(x, y) == INK;
    EXPECT_GT(ink, 0);
    click(34, 34);
    EXPECT_EQ(Get_Pressed_Button(), 2);
}

TEST_F(Buttons, AddingID5TwiceKeepsOneButtonInItsFirstPlaceWithTheSecondLabel) {
    add(5, 10, 10, 0xC3, "first");
    add(6, 10, 10, 0xC3, "six");
    add(5, 10, 10, 0xC3, "again");
    EXPECT_EQ(*get(5).label, "again");
    EXPECT_EQ(get(5).x2, 10 + 5 * 8 + 2);
    click(12, 12);
    EXPECT_EQ(Get_Pressed_Button(), 5);  // still ahead of 6
    HideMouse();
    Kill_Button(5);
    ShowMouse();
    EXPECT_FALSE(Button_Exists(5));  // there was only one
    EXPECT_TRUE(Button_Exists(6));
}

TEST_F(Buttons, ReAddingADisabledButtonEnablesIt) {
    add(5, 10, 10, 0xC3, "one");
    Disable_Button(5);
    add(5, 10, 10, 0xC3, "one");
    EXPECT_EQ(get(5).disabled, 0);
}

TEST_F(Buttons, KillButtonPaintsTheFaceColourOnePixelBeyondTheTopLeftAndForgetsIt) {
    HideMouse();
    box(0, 0, 100, 100, 3);
    Add_Button(8, 20, 20, LIGHT, FACE, DARK, INK, INK_SHADOW, 0xC3, "ab");
    const Button_Rec r = get(8);
    Kill_Button(8);
    EXPECT_FALSE(Button_Exists(8));
    EXPECT_EQ(pixel(r.x1 - 1, r.y1 - 1), FACE);
    EXPECT_EQ(pixel(r.x2, r.y2), FACE);
    EXPECT_EQ(pixel(r.x1 - 2, r.y1), 3);
    EXPECT_EQ(pixel(r.x2 + 1, r.y2), 3);
    EXPECT_EQ(pixel(r.x2, r.y2 + 1), 3);
    Kill_Button(8);  // unknown now: nothing happens
    EXPECT_EQ(pixel(r.x1 - 1, r.y1 - 1), FACE);
}

TEST_F(Buttons, UnknownIdsAreIgnored) {
    Button_Rec r;
    r.ID = 77;
    Get_Button(12, r);
    EXPECT_EQ(r.ID, 77);
    Set_Button(12, r);
    Disable_Button(12);
    Enable_Button(12);
    EXPECT_FALSE(Button_Exists(12));
}

TEST_F(Buttons, SetButtonCopiesTheRecordAndTheButtonKeepsItsOwnLabel) {
    add(3, 10, 10, 0xC3, "old");
    Button_Rec r = get(3);
    const std::string replacement = "newer";
    r.high = 44;
    r.x1 = 50;
    r.label = &replacement;
    Set_Button(3, r);
    const Button_Rec now = get(3);
    EXPECT_EQ(now.high, 44);
    EXPECT_EQ(now.x1, 50);
    ASSERT_NE(now.label, nullptr);
    EXPECT_NE(now.label, &replacement);  // a copy the button owns
    EXPECT_EQ(*now.label, "newer");
    EXPECT_EQ(now.x2, r.x2);  // the bounds are the caller's, not remeasured
    // Drawing the copied record shows the new label in the new colour.
    HideMouse();
    Draw_Button(now, true);
    int ink = 0;
    for (int y = now.y1; y <= now.y2; ++y)
        for (int x = now.x1; x <= now.x1 + TextWidth("newer") + 2; ++x) ink += pixel(x, y) == 44;
    EXPECT_GT(ink, 0);
}

TEST_F(Buttons, AMaskWithoutAnEndBitEndsThePressOnRelease) {
    add(1, 10, 10, 0x01, "Left");
    click(12, 12, LEFT, 80);
    const int64_t t0 = pc::now_ns();
    EXPECT_EQ(Get_Pressed_Button(), 1);
    EXPECT_GE(elapsed_ms(t0), 80);
}

TEST_F(Buttons, ButtonRetraceMakesEveryDrawingWaitForARetrace) {
    for (const bool wait : {false, true}) {
        ButtonRetrace = wait;
        HideMouse();
        Add_Button(1, 10, 10, LIGHT, FACE, DARK, INK, INK_SHADOW, 0xC3, "x");
        const int64_t before = pc::vga_retrace_count();
        Draw_Button(get(1), true);
        Draw_Button(get(1), false);
        EXPECT_EQ(pc::vga_retrace_count() - before >= 2, wait);
    }
}
