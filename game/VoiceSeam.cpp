#include "VoiceSeam.h"

#include "X_Text.h"
#include "platform/cpu.h"
#include "platform/devices/timer.h"
#include "platform/machine.h"
#include "platform/dos/console.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t SPEAKER_BITS = pc::PORT_B_TIMER2_GATE | pc::PORT_B_SPEAKER_DATA;
constexpr uint8_t LOW_COUNT = 127, HIGH_COUNT = 128;  // the two halves of a reference period
// Machine time one step of a counting loop takes (a few instructions of a
// processor of the time), so the count depends on the machine's clock.
constexpr int64_t COUNT_STEP_NS = 40;

volatile bool g_tick_flag = false;
uint8_t g_port_shadow = 0;

// One iteration of the speech loop: data line low, count, high, count.
void reference_iteration() {
    g_port_shadow = uint8_t(g_port_shadow & ~SPEAKER_BITS);
    pc::outb(pc::SYSTEM_PORT_B, g_port_shadow);
    pc::poll(COUNT_STEP_NS * LOW_COUNT);
    g_port_shadow = uint8_t(g_port_shadow | pc::PORT_B_SPEAKER_DATA);
    pc::outb(pc::SYSTEM_PORT_B, g_port_shadow);
    pc::poll(COUNT_STEP_NS * HIGH_COUNT);
}

}  // namespace

void SpkVoice_Init() {
    pc::console_write_line("SpkVoice_Init: Testing speed");
    const uint8_t saved = uint8_t(pc::inb(pc::SYSTEM_PORT_B) & pc::PORT_B_WRITABLE);
    g_port_shadow = saved;
    const pc::FarPtr previous = pc::get_vector(pc::INT_USER_TICK);
    pc::set_vector(pc::INT_USER_TICK, pc::register_handler([](pc::Regs&) { g_tick_flag = false; }));
    // Align to the start of a tick, then count over one whole tick. Each
    // port write is a poll point of the machine, where the tick lands.
    g_tick_flag = true;
    while (g_tick_flag) pc::poll(COUNT_STEP_NS);
    g_tick_flag = true;
    int32_t count = 0;
    while (g_tick_flag) {
        reference_iteration();
        ++count;
    }
    pc::set_vector(pc::INT_USER_TICK, previous);
    pc::outb(pc::SYSTEM_PORT_B, saved);
    SoundDelay = count > 0 ? count : 1;
    pc::console_write_line("  SoundDelay = " + IntStr(SoundDelay));
}

void PlayVoice(const std::string&) {}
