// X_Break: the one-shot Ctrl-Break guard on int 1Bh.
#include "X_Break.h"
#include "platform/input_fixture.h"

using namespace pc;

namespace {

// The break procedure and the interrupt handler are plain functions without access to the fixture,
// so they report through these globals.
int g_proc_calls = 0;
bool g_proc_in_interrupt = false;
void program_proc() {
    ++g_proc_calls;
    // Sampled during the call, since the interrupt is over by the time the test can look.
    g_proc_in_interrupt = in_interrupt();
}

int g_previous_calls = 0;
void previous_handler(Regs&) { ++g_previous_calls; }

class XBreak : public InputMachine {
protected:
    void SetUp() override {
        InputMachine::SetUp();
        g_proc_calls = 0;
        g_previous_calls = 0;
        // A counting handler stands on the vector before each test, so it shows both that the
        // guard kept a break to itself and that the vector came back.
        previous_ = register_handler(previous_handler);
        set_vector(0x1B, previous_);
    }
    void TearDown() override {
        // Takes away a guard that a test left installed before the machine is torn down.
        RestoreBreak();
        InputMachine::TearDown();
    }
    void ctrl_break_keys() {
        // Ctrl must be down across the tap for it to count as Ctrl-Break.
        key(scan::CTRL, true);
        tap(scan::SCROLL_LOCK, true);
        key(scan::CTRL, false);
    }
    void host_break() {
        HostEvent ev;
        ev.type = HostEvent::Type::Break;
        send(ev);
    }
    FarPtr previous_;
};

}  // namespace

TEST_F(XBreak, GuardRunsTheProcedureOnceThenThePreviousHandlerIsBack) {
    SetBreakHandler(program_proc);
    EXPECT_NE(get_vector(0x1B), previous_);
    ctrl_break_keys();
    EXPECT_EQ(g_proc_calls, 1);
    EXPECT_TRUE(g_proc_in_interrupt);  // it runs inside the keyboard interrupt
    EXPECT_EQ(g_previous_calls, 0);
    EXPECT_EQ(get_vector(0x1B), previous_);
    ctrl_break_keys();
    EXPECT_EQ(g_proc_calls, 1);
    EXPECT_EQ(g_previous_calls, 1);
}

TEST_F(XBreak, TerminalBreakReachesTheGuard) {
    SetBreakHandler(program_proc);
    host_break();
    EXPECT_EQ(g_proc_calls, 1);
}

TEST_F(XBreak, SettingAgainAfterABreakGuardsAgain) {
    SetBreakHandler(program_proc);
    host_break();
    // The first break already put the previous handler back, so this call saves that vector anew.
    SetBreakHandler(program_proc);
    host_break();
    EXPECT_EQ(g_proc_calls, 2);
    EXPECT_EQ(g_previous_calls, 0);
    EXPECT_EQ(get_vector(0x1B), previous_);
}

TEST_F(XBreak, RestoreBreakPutsTheSavedVectorBack) {
    SetBreakHandler(program_proc);
    RestoreBreak();
    EXPECT_EQ(get_vector(0x1B), previous_);
    host_break();
    EXPECT_EQ(g_proc_calls, 0);
    EXPECT_EQ(g_previous_calls, 1);
}

TEST_F(XBreak, SecondSetBeforeAnyBreakStillRestoresTheOriginal) {
    SetBreakHandler(program_proc);
    // The vector now points to the guard itself. Saving it again would lose the original, and
    // RestoreBreak would reinstall the guard.
    SetBreakHandler(program_proc);
    RestoreBreak();
    EXPECT_EQ(get_vector(0x1B), previous_);
}

TEST_F(XBreak, SavedVectorWithAZeroPartIsNotPutBack) {
    // One zero part is enough to bar the restore, even with the other nonzero.
    set_vector(0x1B, FarPtr{0x1234, 0x0000});
    SetBreakHandler(program_proc);
    const FarPtr guard = get_vector(0x1B);
    RestoreBreak();
    EXPECT_EQ(get_vector(0x1B), guard);
    set_vector(0x1B, previous_);  // leave a sound vector for the next test
}
