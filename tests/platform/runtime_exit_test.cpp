// The run-time layer: the exit path and error report of run_program(),
// parameters, delay and time on the machine clock, memory budget, random.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/host/host_headless.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/dos/runtime.h"
#include "platform/devices/timer.h"

using namespace pc;

namespace {
// Passes small program bodies to run_program() and checks what they leave behind: exit code, error
// line, video mode and elapsed machine time. The fixture resets the machine, then installs its own
// int 10h handler, which logs to g_video_calls and keeps the BIOS mode byte current. Tests of the
// exit path poke that byte directly to pretend a graphics mode is on, so a logged call comes from
// the exit path alone. Other tests use the clock, heap and random functions without a body.
constexpr int64_t MS_NS = 1000000;
// AX of each int 10h call. It has file scope because the handler captures nothing.
std::vector<uint16_t> g_video_calls;

class Runtime : public ::testing::Test {
protected:
    // The error lines begin with "tavi", the last part of this path.
    std::vector<std::string> args{"/opt/planor/bin/tavi", "/m", "3"};
    std::vector<char*> argv;
    void SetUp() override {
        inspect::reset_machine();
        g_video_calls.clear();
        // A video BIOS that records its calls and sets the mode byte.
        set_vector(0x10, register_handler([](Regs& r) {
                       g_video_calls.push_back(r.ax);
                       if (r.ah() == 0) poke8(BDA_SEG, BDA_VIDEO_MODE, r.al());
                   }));
        // argv points into the strings of args, so args must not change afterwards.
        for (auto& a : args) argv.push_back(a.data());
    }
    int run(std::function<int()> body) { return run_program(int(argv.size()), argv.data(), std::move(body)); }
};
}  // namespace

TEST_F(Runtime, IoErrorRestoresTextModeAndReportsFileAndReasonOnOneLine) {
    testing::internal::CaptureStderr();
    const int code = run([] {
        poke8(BDA_SEG, BDA_VIDEO_MODE, 0x13);
        throw IoError("PALETTE.SCR", "read past end of file");
        // Never reached, but it gives the lambda the int result that run() needs.
        return 0;
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tavi: I/O error on \"PALETTE.SCR\": read past end of file\n");
    EXPECT_EQ(code, IoError::EXIT_IO_ERROR);
    EXPECT_NE(code, 0);
    ASSERT_EQ(g_video_calls.size(), 1u);
    // AH 0 is the set-mode function and AL 3 is colour text mode.
    EXPECT_EQ(g_video_calls[0], 0x0003);
    EXPECT_EQ(peek8(BDA_SEG, BDA_VIDEO_MODE), 0x03);
}

TEST_F(Runtime, ErrorsOfEachKindGiveTheirLineAndExitCode) {
    struct Case {
        std::function<void()> raise;
        std::string line;
        int code;
    } cases[] = {
        {[] { throw IoError("BLIXOR97.DAT", "file not found", 5); }, "tavi: I/O error on \"BLIXOR97.DAT\": file not found\n", 5},
        {[] { throw RangeError("300"); }, "tavi: range check error: 300\n",
         RangeError::EXIT_RANGE_ERROR},
        {[] { throw std::runtime_error("boom"); }, "tavi: internal error: boom\n", EXIT_INTERNAL_ERROR},
    };
    // All cases share one machine, so run_program() must work repeatedly in one process. The first
    // case also shows that IoError's third argument becomes the exit code.
    for (auto& c : cases) {
        testing::internal::CaptureStderr();
        const int code = run([&] {
            c.raise();
            return 0;
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(Runtime, TextModeIsNotSetAgainWhenTheProgramEndsInTextMode) {
    // Mode 3 is already text, so the exit path has nothing to restore.
    poke8(BDA_SEG, BDA_VIDEO_MODE, 0x03);
    EXPECT_EQ(run([] { return 0; }), 0);
    EXPECT_TRUE(g_video_calls.empty());
}

TEST_F(Runtime, ProgramExitEndsTheBodyWithItsCode) {
    bool after = false;
    const int code = run([&] {
        poke8(BDA_SEG, BDA_VIDEO_MODE, 0x13);
        // Control must leave the body here: the result is 7, not the 0 below, and text mode is
        // still restored.
        program_exit(7);
        after = true;
        return 0;
    });
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(after);
    ASSERT_EQ(g_video_calls.size(), 1u);
    EXPECT_EQ(g_video_calls[0], 0x0003);
}

TEST_F(Runtime, ClosingTheWindowEndsAWaitingProgramCleanly) {
    auto* h = dynamic_cast<HeadlessHost*>(&host());
    ASSERT_NE(h, nullptr);
    HostEvent quit;
    quit.type = HostEvent::Type::Quit;
    // Due at 300 ms, well inside the body's first one-second wait.
    h->push_event(quit, now_ns() + 300 * MS_NS);
    int64_t waited_until = 0;
    const int code = run([&] {
        // The loop has no exit of its own; only the quit event can end it.
        for (;;) {
            wait_for_event(now_ns() + 1000 * MS_NS);
            waited_until = now_ns();
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    // waited_until changes only when a wait returns, so a later clock shows that the run ended
    // inside a wait.
    EXPECT_LT(waited_until, now_ns());
    // The machine still works after the exit path ran through a poll point.
    const int64_t t = now_ns();
    delay_ms(10);
    EXPECT_EQ(now_ns() - t, 10 * MS_NS);
}

TEST_F(Runtime, ParametersAndProgramName) {
    // The parameters are taken from run_program()'s arguments, so an empty body has to run first.
    run([] { return 0; });
    EXPECT_EQ(param_count(), 2);
    EXPECT_EQ(param_str(0), "/opt/planor/bin/tavi");
    EXPECT_EQ(param_str(1), "/m");
    EXPECT_EQ(param_str(2), "3");
    // An index past the end or below zero gives an empty string.
    EXPECT_EQ(param_str(3), "");
    EXPECT_EQ(param_str(-1), "");
    EXPECT_EQ(program_name(), "tavi");
}

TEST_F(Runtime, DelayLetsExactlyThatMuchMachineTimePassAndTicksRun) {
    // Static so that the captureless handler can reach it, and therefore zeroed by hand.
    static int ticks;
    ticks = 0;
    set_vector(INT_USER_TICK, register_handler([](Regs&) { ++ticks; }));
    const int64_t t = now_ns();
    delay_ms(550);
    EXPECT_EQ(now_ns() - t, 550 * MS_NS);
    // Ten tick periods take about 549.3 ms, so the tenth falls just before the end.
    EXPECT_EQ(ticks, 10);  // 550 ms / 54.93 ms
    delay_ms(0);
    EXPECT_EQ(now_ns() - t, 550 * MS_NS);
}

TEST_F(Runtime, TimeOfDayCountsHundredthsOfMachineTime) {
    const int32_t a = time_of_day_hundredths();
    delay_ms(1230);
    const int32_t b = time_of_day_hundredths();
    // 1230 ms is 123 hundredths; either reading may round by one.
    EXPECT_NEAR(b - a, 123, 1);
    EXPECT_GE(a, 0);
    // A day has 24 * 3600 * 100 = 8640000 hundredths.
    EXPECT_LT(b, 8640000);
}

TEST_F(Runtime, HeapBudgetRefusesWhatDoesNotFit) {
    set_heap_budget(300000);
    EXPECT_EQ(free_memory_total(), 300000);
    EXPECT_TRUE(heap_take(200000));
    EXPECT_EQ(free_memory_total(), 100000);
    EXPECT_EQ(largest_free_block(), 100000);
    // One byte more than is left.
    EXPECT_FALSE(heap_take(100001));
    EXPECT_EQ(free_memory_total(), 100000);  // a refusal takes nothing
    // Accepting a negative size would enlarge the free amount.
    EXPECT_FALSE(heap_take(-1));
    heap_give(200000);
    EXPECT_EQ(free_memory_total(), 300000);
    // The budget outlives this test, so the normal value is put back.
    set_heap_budget(HEAP_BUDGET_BYTES);
    EXPECT_GE(free_memory_total(), 260 * 1024);  // the editor's start-up check passes
}

TEST_F(Runtime, RandomStaysInRangeAndRepeatsForASeed) {
    set_random_seed(42);
    std::vector<uint16_t> first;
    int hist[5] = {};
    for (int i = 0; i < 5000; ++i) {
        const uint16_t v = Random(5);
        ASSERT_LT(v, 5);
        ++hist[v];
        if (i < 20) first.push_back(v);
    }
    // 5000 draws over five values average 1000 each. The fixed seed makes the counts repeatable.
    for (int h : hist) EXPECT_NEAR(h, 1000, 150);
    set_random_seed(42);
    for (uint16_t v : first) EXPECT_EQ(Random(5), v);
    // Limits 0 and 1 both leave zero as the only result.
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(1), 0);
    const double r = random_real();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
}
