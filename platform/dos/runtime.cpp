// Invariants: the exit path runs once per run_program(); the heap budget
// never goes below 0 or above what it started with plus what was given back.
#include "platform/dos/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/host/audio_out.h"
#include "platform/host/host.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/devices/timer.h"
#include "platform/vga/vga_timing.h"

namespace pc {

namespace {
constexpr int64_t NS_PER_MS = 1000000;
constexpr int64_t NS_PER_HUNDREDTH = 10000000;
constexpr int64_t HUNDREDTHS_PER_DAY = 24LL * 3600 * 100;
constexpr uint8_t INT_VIDEO = 0x10;
constexpr uint16_t VIDEO_SET_TEXT_MODE = 0x0003;  // AH=00h set mode, AL=03h
constexpr uint8_t MONO_TEXT_MODE = 0x07;
constexpr uint8_t LAST_COLOUR_TEXT_MODE = 0x03;

bool g_in_program = false;
int32_t g_heap_free = HEAP_BUDGET_BYTES;
uint32_t g_random_state = 1;

// Thrown by program_exit() inside run_program(); not a std::exception, so a
// program's own catch of those does not stop it.
struct ProgramExit {
    int code;
};

// Modes 0 to 3 and 7 count as text, so mode 13h gives true.
bool graphics_mode() {
    const uint8_t mode = peek8(BDA_SEG, BDA_VIDEO_MODE);
    return !(mode <= LAST_COLOUR_TEXT_MODE || mode == MONO_TEXT_MODE);
}

// What every way of ending shares: text mode back, sound finished, files
// still being written dropped (the old ones stay).
void leave_program() {
    discard_unfinished_files();
    if (graphics_mode()) {
        Regs r;
        r.ax = VIDEO_SET_TEXT_MODE;
        intr(INT_VIDEO, r);
    }
    // Once the WAV is closed, a further call, such as the one from the exit handler, returns at
    // once.
    audio_stop_recording();
    std::cout.flush();
}

void report(const std::string& line) {
    // Standard output goes first so that the error line follows the program's own text on a shared
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// xorshift32: full period over the non-zero states.
constexpr int XORSHIFT_A = 13, XORSHIFT_B = 17, XORSHIFT_C = 5;
constexpr uint32_t SEED_SPREAD = 2654435761u;  // odd, near 2^32 / golden ratio
constexpr double TWO_POW_32 = 4294967296.0;

uint32_t next_random() {
    uint32_t x = g_random_state;
    // From state 1 the three steps give 8193, 8193 and 270369.
    x ^= x << XORSHIFT_A;
    x ^= x >> XORSHIFT_B;
    x ^= x << XORSHIFT_C;
    g_random_state = x;
    return x;
}
}  // namespace

// --- help ---
bool help_asked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

bool answer_help(int argc, char** argv, std::string_view usage) {
    if (!help_asked(argc, argv)) return false;
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    if (usage.empty() || usage.back() != '\n') std::fputc('\n', stdout);
    const std::string notes = build_notes();
    std::fwrite(notes.data(), 1, notes.size(), stdout);
    std::fflush(stdout);
    return true;
}

std::string with_window_keys(std::string_view usage) {
    std::string text(usage);
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text +
           "In the window: Alt+Enter full screen, F12 screenshot, F11 starts and stops\n"
           "a GIF recording (both go into PLANOR_SHOTS), Ctrl+F10 captures the mouse,\n"
           "Ctrl+Pause is Ctrl+Break.\n";
}

// --- mouse ---
void capture_mouse(bool on) { host().set_mouse_captured(on); }

// --- errors ---
std::string run_error_line(const RunError& e) { return program_name() + ": " + e.what(); }

// --- ending ---
void program_exit(int code) {
    // Throwing unwinds the stack, so destructors of the program's objects run. Outside
    // run_program() nothing would catch it, hence the direct clean-up and std::exit().
    if (g_in_program) throw ProgramExit{code};
    leave_program();
    std::exit(code);
}

int run_program(int argc, char** argv, std::function<int()> body) {
    set_params(argc, argv);
    (void)now_ns();  // boots the machine, so the sink below survives
    // The exception starts inside the event sink and passes through whatever code was delivering
    // events.
    set_event_sink(HostEvent::Type::Quit, [](const HostEvent&) { program_exit(0); });
    g_in_program = true;
    int code = 0;
    try {
        code = body();
        leave_program();
    } catch (const ProgramExit& e) {
        code = e.code;
        leave_program();
    } catch (const RunError& e) {
        code = e.exit_code;
        // Cleaning up before the report puts the line after the return to text mode. This handler
        // must precede the std::exception one, which would also catch a RunError.
        leave_program();
        report(run_error_line(e));
    } catch (const std::exception& e) {
        code = EXIT_INTERNAL_ERROR;
        leave_program();
        report(program_name() + ": internal error: " + e.what());
    }
    g_in_program = false;
    return code;
}

// --- free memory ---
int32_t free_memory_total() { return g_heap_free; }
int32_t largest_free_block() { return g_heap_free; }

bool heap_take(int32_t bytes) {
    // A negative request would otherwise enlarge the budget; taking exactly what is left is
    // allowed.
    if (bytes < 0 || bytes > g_heap_free) return false;
    g_heap_free -= bytes;
    return true;
}

void heap_give(int32_t bytes) {
    if (bytes > 0) g_heap_free += bytes;
}

void set_heap_budget(int32_t bytes) { g_heap_free = bytes < 0 ? 0 : bytes; }

// --- time ---
int32_t time_of_day_hundredths() {
    const int64_t t = time_of_day_base_ns() + now_ns();
    // The remainder wraps at midnight: 23:59:59 plus 2 s is 8640100, which becomes 100, or
    // 00:00:01.
    return int32_t((t / NS_PER_HUNDREDTH) % HUNDREDTHS_PER_DAY);
}

// Widened before multiplying, since from 4295 ms on the product exceeds 32 bits.
void delay_ms(uint32_t ms) { wait_until(now_ns() + int64_t(ms) * NS_PER_MS); }

bool frame_shown_within_ns(int64_t ns) {
    const int64_t next = vga_next_present_ns();
    return next == INT64_MAX || now_ns() + ns >= next;
}

void keep_window_current() { poll(); }

// --- sound ---
void sound(uint32_t hz) {
    // Below what 16 bits can count (about 18 Hz) the channel counts its full
    // 65536, which a reload of 0 asks for.
    const uint32_t divisor = hz == 0 ? PIT_FULL_COUNT : uint32_t(PIT_CLOCK_HZ / std::min(hz, uint32_t(PIT_CLOCK_HZ)));
    const uint16_t reload = divisor >= PIT_FULL_COUNT ? 0 : uint16_t(divisor);
    outb(PIT_CONTROL, PIT_CTRL_CH2_SQUARE_LOHI);
    outb(PIT_CHANNEL2, uint8_t(reload & 0xFF));
    outb(PIT_CHANNEL2, uint8_t(reload >> 8));
    outb(SYSTEM_PORT_B, uint8_t((inb(SYSTEM_PORT_B) & PORT_B_WRITABLE) | PORT_B_TIMER2_GATE | PORT_B_SPEAKER_DATA));
}

void no_sound() {
    outb(SYSTEM_PORT_B, uint8_t(inb(SYSTEM_PORT_B) & PORT_B_WRITABLE & ~(PORT_B_TIMER2_GATE | PORT_B_SPEAKER_DATA)));
}

// --- random ---
void randomize() {
    // Multiplying by an odd number keeps different times different modulo 2^32; the product is
    // then XORed with the low clock bits.
    set_random_seed(uint32_t(time_of_day_hundredths()) * SEED_SPREAD ^ uint32_t(now_ns()));
}

void set_random_seed(uint32_t seed) { g_random_state = seed ? seed : 1; }

// Scales the 32-bit value to the range without division: 80000000h with n = 6 gives 3. The state
// advances even when n is 0.
uint16_t Random(uint16_t n) { return uint16_t((uint64_t(next_random()) * n) >> 32); }

double random_real() { return double(next_random()) / TWO_POW_32; }

}  // namespace pc
