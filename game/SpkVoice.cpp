// Speech player and its calibration. The timing lives entirely in counting
// loops (pc::count_loop), which take machine time as the processor would;
// the speaker device stamps every port write with the machine clock, so the
// pulse widths reach the sound output as they were played.
#include "SpkVoice.h"

#include <string>

#include "platform/cpu.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_files.h"
#include "platform/ports.h"

int32_t SoundDelay = 1;

namespace {

constexpr uint16_t SPEAKER_PORT = 0x61;        // system control port B
constexpr uint8_t SPEAKER_TIMER_GATE = 0x01;   // bit 0: tone timer to the speaker
constexpr uint8_t SPEAKER_DATA = 0x02;         // bit 1: speaker data line
constexpr uint8_t SAMPLE_FULL = 255;           // a period is 255 units long
constexpr uint32_t REFERENCE_LOW_COUNT = 127;  // the reference iteration's two halves
constexpr uint32_t REFERENCE_HIGH_COUNT = 128;

constexpr uint8_t DOS_INT = 0x21;
constexpr uint8_t DOS_SET_VECTOR = 0x25;
constexpr uint8_t DOS_GET_VECTOR = 0x35;
constexpr uint8_t USER_TICK_INT = 0x1C;

uint8_t PortShadow = 0;   // the last value written to the speaker port
uint8_t PortSaved = 0;    // the port as calibration found it
// Cleared by the tick handler; the main code re-reads it on every poll.
volatile uint8_t TickFlag = 0;

pc::FarPtr GetVector(uint8_t n) {
    pc::Regs r;
    r.set_ah(DOS_GET_VECTOR);
    r.set_al(n);
    pc::intr(DOS_INT, r);
    return {r.es, r.bx};
}

void SetVector(uint8_t n, pc::FarPtr p) {
    pc::Regs r;
    r.set_ah(DOS_SET_VECTOR);
    r.set_al(n);
    r.ds = p.seg;
    r.dx = p.off;
    pc::intr(DOS_INT, r);
}

// Data line low, tone timer gated off.
void LineLow() {
    PortShadow = uint8_t(PortShadow & ~(SPEAKER_TIMER_GATE | SPEAKER_DATA));
    pc::outb(SPEAKER_PORT, PortShadow);
}

void LineHigh() {
    PortShadow = uint8_t(PortShadow | SPEAKER_DATA);
    pc::outb(SPEAKER_PORT, PortShadow);
}

// Waits until the tick handler clears TickFlag; returns the reference
// iterations run meanwhile when `measure` is set.
int32_t RunUntilTick(bool measure) {
    TickFlag = 1;
    int32_t count = 0;
    while (TickFlag != 0) {
        if (!measure) {
            pc::count_loop(1);  // a poll of the flag
            continue;
        }
        LineLow();
        pc::count_loop(REFERENCE_LOW_COUNT);
        LineHigh();
        pc::count_loop(REFERENCE_HIGH_COUNT);
        ++count;
    }
    return count;
}

// Delay units of s out of SAMPLE_FULL, 32-bit products as the player uses.
uint32_t Units(uint32_t s) { return uint32_t(int32_t(s) * SoundDelay / SoundDelayDivisor); }

}  // namespace

void SpkVoice_Init() {
    pc::console_write_line("SpkVoice_Init: Testing speed");
    PortShadow = pc::inb(SPEAKER_PORT);
    PortSaved = PortShadow;
    const pc::FarPtr saved = GetVector(USER_TICK_INT);
    SetVector(USER_TICK_INT, pc::register_handler([](pc::Regs&) { TickFlag = 0; }));
    RunUntilTick(false);  // start counting at the start of a tick
    const int32_t count = RunUntilTick(true);
    SetVector(USER_TICK_INT, saved);
    pc::outb(SPEAKER_PORT, PortSaved);
    PortShadow = PortSaved;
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
        LineLow();
        pc::count_loop(Units(s));
        LineHigh();
        pc::count_loop(Units(SAMPLE_FULL - s));
    }
    pc::outb(SPEAKER_PORT, PortSaved);
    PortShadow = PortSaved;
}

void SpkVoice_Free(Sample& sample) {
    sample.Data.clear();
    sample.Data.shrink_to_fit();
    sample.Length = 0;
}
