// Machine tasks: when they are due, and when a sleep that may pass over
// tasks without work must wake.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/observe.h"
#include "platform/pc.h"

using namespace pc;

namespace {
class MachineTasks : public ::testing::Test {
protected:
    void SetUp() override { inspect::reset_machine(); }
    void TearDown() override { inspect::reset_machine(); }
};
}  // namespace

// The machine's own tasks lie milliseconds ahead; these lie nanoseconds
// ahead, so they decide both answers.
TEST_F(MachineTasks, AWakeIsDueAtTheFirstTaskWithWorkAndNeverBeforeATasksDueTime) {
    const int64_t now = now_ns();
    struct Case {
        const char* what;
        int64_t a_work;  // what task a (due at now + 1000) says about its work
        int64_t wake;    // expected next_wake_due() - now
    };
    const Case cases[] = {
        {"a has work only later: b first", now + 5000, 3000},
        {"a has work at once", now + 1000, 1000},
        {"a says earlier than due: its due time holds", now + 10, 1000},
        {"a has work only when something else runs", INT64_MAX, 3000},
    };
    for (const Case& c : cases) {
        const int a = add_task(
            now + 1000, [](int64_t t) { return t + 1000000000; },
            [w = c.a_work](int64_t) { return w; });
        const int b = add_task(now + 3000, [](int64_t t) { return t + 1000000000; });
        EXPECT_EQ(next_task_due() - now, 1000) << c.what;
        EXPECT_EQ(next_wake_due() - now, c.wake) << c.what;
        remove_task(a);
        remove_task(b);
    }
}

TEST_F(MachineTasks, ATaskPassedOverRunsAtTheNextPoll) {
    const int64_t now = now_ns();
    int64_t ran_at = -1;
    add_task(
        now + 1000,
        [&](int64_t t) {
            ran_at = t;
            return INT64_MAX;
        },
        [](int64_t) { return INT64_MAX; });
    host().sleep_until(now + 5000);
    poll();
    EXPECT_EQ(ran_at, now + 5000);
}
