// SpkVoice: the speech player and its calibration.
//
// The timing lives entirely in counting loops (pc::count_loop), which take
// machine time as the processor would; the speaker device stamps every port
// write with the machine clock, so the pulse widths reach the sound output
// as they were played.
#include "SpkVoice.h"

#include <string>

#include "platform/cpu.h"
#include "platform/devices/timer.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_files.h"
#include "platform/ports.h"

int32_t SoundDelay = 1;

namespace {

constexpr uint8_t SAMPLE_FULL = 255;           // a period is 255 units long
constexpr uint32_t REFERENCE_LOW_COUNT = 127;  // the reference iteration's two halves
constexpr uint32_t REFERENCE_HIGH_COUNT = 128;

constexpr uint8_t DOS_INT = 0x21;
constexpr uint8_t DOS_SET_VECTOR = 0x25;
constexpr uint8_t DOS_GET_VECTOR = 0x35;

uint8_t g_port_shadow = 0;  // the last value written to the speaker port
uint8_t g_port_saved = 0;   // the port as calibration found it
// Cleared by the tick handler; the main code re-reads it on every poll.
volatile uint8_t g_tick_flag = 0;

pc::FarPtr dos_get_vector(uint8_t n) {
    pc::Regs r;
    r.set_ah(DOS_GET_VECTOR);
    r.set_al(n);
    pc::intr(DOS_INT, r);
    return {r.es, r.bx};
}

void dos_set_vector(uint8_t n, pc::FarPtr p) {
    pc::Regs r;
    r.set_ah(DOS_SET_VECTOR);
    r.set_al(n);
    r.ds = p.seg;
    r.dx = p.off;
    pc::intr(DOS_INT, r);
}

// Data line low, tone timer gated off.
void line_low() {
    g_port_shadow = uint8_t(g_port_shadow & ~(pc::PORT_B_TIMER2_GATE | pc::PORT_B_SPEAKER_DATA));
    pc::outb(pc::SYSTEM_PORT_B, g_port_shadow);
}

void line_high() {
    g_port_shadow = uint8_t(g_port_shadow | pc::PORT_B_SPEAKER_DATA);
    pc::outb(pc::SYSTEM_PORT_B, g_port_shadow);
}

// Waits until the tick handler clears g_tick_flag; returns the reference
// iterations run meanwhile when `measure` is set.
int32_t run_until_tick(bool measure) {
    g_tick_flag = 1;
    int32_t count = 0;
    while (g_tick_flag != 0) {
        if (!measure) {
            pc::count_loop(1);  // a poll of the flag
            continue;
        }
        line_low();
        pc::count_loop(REFERENCE_LOW_COUNT);
        line_high();
        pc::count_loop(REFERENCE_HIGH_COUNT);
        ++count;
    }
    return count;
}

// Delay units of s out of SAMPLE_FULL, 32-bit products as the player uses.
uint32_t units(uint32_t s) { return uint32_t(int32_t(s) * SoundDelay / SoundDelayDivisor); }

}  // namespace

void SpkVoice_Init() {
    pc::console_write_line("SpkVoice_Init: Testing speed");
    g_port_shadow = pc::inb(pc::SYSTEM_PORT_B);
    g_port_saved = g_port_shadow;
    const pc::FarPtr saved = dos_get_vector(pc::INT_USER_TICK);
    dos_set_vector(pc::INT_USER_TICK, pc::register_handler([](pc::Regs&) { g_tick_flag = 0; }));
    run_until_tick(false);  // start counting at the start of a tick
    const int32_t count = run_until_tick(true);
    dos_set_vector(pc::INT_USER_TICK, saved);
    pc::outb(pc::SYSTEM_PORT_B, g_port_saved);
    g_port_shadow = g_port_saved;
    SoundDelay = count > 0 ? count : 1;
    pc::console_write_line("  SoundDelay = " + std::to_string(SoundDelay));
}

void SpkVoice_Load(const std::string& name, Sample& sample) {
    pc::File f;
    if (const pc::DosError e = pc::file_open_read(f, name); e != pc::DosError::ok)
        throw pc::IoError(name, pc::dos_error_text(e));
    const int64_t size = pc::file_size(f);
    const uint16_t length = size >= SampleMaxLength ? SampleMaxLength : uint16_t(size);
    sample.Data.assign(length, 0);
    try {
        pc::block_read(f, sample.Data.data(), length);
    } catch (...) {
        pc::file_close(f);
        sample.Data.clear();
        throw;
    }
    pc::file_close(f);
    sample.Length = length;
}

void SpkVoice_Play(const Sample& sample) {
    const size_t n = std::min<size_t>(sample.Length, sample.Data.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t s = sample.Data[i];
        line_low();
        pc::count_loop(units(s));
        line_high();
        pc::count_loop(units(SAMPLE_FULL - s));
    }
    pc::outb(pc::SYSTEM_PORT_B, g_port_saved);
    g_port_shadow = g_port_saved;
}

void SpkVoice_Free(Sample& sample) {
    sample.Data.clear();
    sample.Data.shrink_to_fit();
    sample.Length = 0;
}
