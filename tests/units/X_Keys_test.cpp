// X_Keys: the push-back stack in front of the BIOS keyboard.
#include <string>

#include "X_Keys.h"
#include "platform/input_fixture.h"

using namespace pc;

namespace {
class XKeys : public InputMachine {
protected:
    void SetUp() override {
        InputMachine::SetUp();
        FlushKeys();  // the unit's buffer outlives the machine of the last test
    }
};
}  // namespace

// Each push goes in front of what is already buffered but keeps its own order, so x comes last
// although it was tapped first.
TEST_F(XKeys, LaterPushIsReadFirstThenEarlierThenTheKeyboard) {
    tap(0x2D);  // x on the keyboard
    PushKeys("ab");
    PushKeys("cd");
    std::string got;
    for (int i = 0; i < 5; ++i) got.push_back(char(GetKey()));
    EXPECT_EQ(got, "cdabx");
    EXPECT_FALSE(KeysPressed());
}

// The buffer holds 255 keys: 254 + 3 leaves room for x alone, and y and z are dropped. Counting
// 254 fillers afterwards shows that none was displaced.
TEST_F(XKeys, With254QueuedOnlyTheFirstOfThreeFits) {
    const std::string filler(254, 'f');
    PushKeys(filler);
    PushKeys("xyz");
    EXPECT_EQ(GetKey(), 'x');
    int rest = 0;
    while (KeysPressed()) {
        EXPECT_EQ(GetKey(), 'f');
        ++rest;
    }
    EXPECT_EQ(rest, 254);
}

TEST_F(XKeys, OverlongStringKeepsItsFirst255Characters) {
    std::string s(300, 'b');
    // The marks sit at both ends of what fits, index 0 and index 254, so reading Z last shows that
    // the tail was cut and not the head.
    s[0] = 'A';
    s[254] = 'Z';
    PushKeys(s);
    EXPECT_EQ(GetKey(), 'A');
    int n = 1;
    uint8_t last = 0;
    while (KeysPressed()) {
        last = GetKey();
        ++n;
    }
    EXPECT_EQ(n, 255);
    EXPECT_EQ(last, 'Z');
}

TEST_F(XKeys, EmptyPushChangesNothingAndABufferedKeyCountsAsPressed) {
    PushKeys("");
    EXPECT_FALSE(KeysPressed());
    PushKeys("q");
    EXPECT_TRUE(KeysPressed());  // no key was pressed on the keyboard
    EXPECT_TRUE(inspect::key_queue().empty());
    PushKeys("");
    EXPECT_EQ(GetKey(), 'q');
    EXPECT_FALSE(KeysPressed());
}

// After a 0 the caller must call GetKey again to learn which key it was.
TEST_F(XKeys, ExtendedKeyReadsAsZeroThenScanCode) {
    tap(scan::F1);
    tap(scan::LEFT, true);
    EXPECT_EQ(GetKey(), 0);
    EXPECT_TRUE(KeysPressed());
    EXPECT_EQ(GetKey(), scan::F1);
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), scan::LEFT);
}

// A push between the two reads splits the pair: the sequence is 0, L, F10, and a caller expecting
// the scan code gets L instead.
TEST_F(XKeys, PushedKeysComeBeforeTheScanCodeOfAnExtendedKey) {
    tap(scan::F10);
    EXPECT_EQ(GetKey(), 0);
    PushKeys("L");
    EXPECT_EQ(GetKey(), 'L');
    EXPECT_EQ(GetKey(), scan::F10);
}

TEST_F(XKeys, FlushEmptiesBufferAndKeyboard) {
    PushKeys("abc");
    tap(0x1E);
    tap(0x3C);  // F2: an extended key, 0 then its scan code
    tap(0x30);
    FlushKeys();
    EXPECT_FALSE(KeysPressed());
    EXPECT_TRUE(inspect::key_queue().empty());
}

TEST_F(XKeys, GetKeyWaitsForTheKeyboard) {
    HostEvent ev;
    ev.type = HostEvent::Type::Key;
    ev.scancode = 0x1F;  // s
    ev.pressed = true;
    // One second ahead on the now_ns clock, with nothing buffered, so GetKey can't return before
    // the event is due. The press alone is enough; no release is queued.
    const int64_t later = now_ns() + 1'000'000'000;
    host_->push_event(ev, later);
    EXPECT_EQ(GetKey(), 's');
    EXPECT_GE(now_ns(), later);
}
