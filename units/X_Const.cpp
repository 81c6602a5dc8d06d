// The retrace waits: busy polls of status register 1, as the card offers no
// interrupt for the vertical retrace.
#include "X_Const.h"

#include "platform/pc.h"

namespace {
bool in_retrace() { return pc::inb(pc::STATUS_1) & pc::STATUS_VRETRACE; }
}  // namespace

void WaitRetrace() {
    while (in_retrace()) {
    }
    while (!in_retrace()) {
    }
}

void wait_for_retrace() {
    while (!in_retrace()) {
    }
}
