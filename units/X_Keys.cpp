// Invariant: PushCount is the number of characters on the stack; PushBuffer
// [1..PushCount] holds them with the next one to read at PushBuffer[PushCount]
// (index 0 is unused, so the indexes read like the counted strings they come
// from). A pending scan code of an extended key is read before the BIOS.
#include "X_Keys.h"

#include <array>

#include "platform/cpu.h"
#include "platform/devices/keyboard.h"

namespace {

constexpr int PUSH_CAPACITY = 255;

std::array<uint8_t, PUSH_CAPACITY + 1> PushBuffer{};
int PushCount = 0;

// The keyboard service keeps the scan code of an extended key for the read
// after the 0.
bool ScanPending = false;
uint8_t PendingScan = 0;

bool KeyWaiting() {
    if (ScanPending) return true;
    pc::Regs r;
    r.set_ah(pc::KB_CHECK);
    pc::intr(pc::INT_KEYBOARD, r);
    return !(r.flags & pc::FLAG_ZERO);
}

uint8_t ReadKey() {
    if (ScanPending) {
        ScanPending = false;
        return PendingScan;
    }
    pc::Regs r;
    r.set_ah(pc::KB_READ);
    pc::intr(pc::INT_KEYBOARD, r);
    if (r.al() == 0) {
        ScanPending = true;
        PendingScan = r.ah();
    }
    return r.al();
}

}  // namespace

uint8_t GetKey() {
    if (PushCount > 0) return PushBuffer[PushCount--];
    return ReadKey();
}

bool KeysPressed() { return PushCount > 0 || KeyWaiting(); }

void PushKeys(const std::string& s) {
    int n = int(std::min<size_t>(s.size(), PUSH_CAPACITY));
    if (PushCount + n > PUSH_CAPACITY) n = PUSH_CAPACITY - PushCount;
    // The first character goes on top.
    for (int i = n; i >= 1; --i) PushBuffer[PushCount + i] = uint8_t(s[n - i]);
    PushCount += n;
}

void FlushKeys() {
    while (KeysPressed()) GetKey();
}
