// The beam of the emulated VGA, derived from the registers and the machine
// clock.
//
// Invariants:
// - The beam position is counted in dots since the epoch, the moment the
//   timing last changed; a frame is v_total lines of h_total dots, line 0 the
//   first displayed line.
// - last_sync_ns never goes backwards. Every VGA port access calls
//   vga_sync() first, so the registers did not change between two syncs: a
//   retrace start (start address) or display start (pel panning) that
//   passed in between latched exactly the value the registers hold at the
//   later sync.
// - next_retrace_ns and next_display_ns are the machine times of the first
//   retrace start and the first display start (line 0) after last_sync_ns
//   (INT64_MAX if the timing has none), so a sync that crosses neither is
//   two comparisons.
#include "platform/vga/vga_timing.h"

#include <algorithm>
#include <climits>

#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/vga/vga.h"

namespace pc {

namespace {

constexpr int64_t NS_PER_S = 1000000000;
constexpr int H_TOTAL_BIAS = 5;      // CRTC 00h holds total characters - 5
constexpr int V_TOTAL_BIAS = 2;      // CRTC 06h holds total lines - 2
constexpr int V_END_BIAS = 1;        // CRTC 12h holds the last displayed line
constexpr uint8_t SC_CLOCKING_HALF_DOT = 0x08;  // dot clock divided by 2
constexpr uint8_t V_RETRACE_END_MASK = 0x0F;
constexpr int V_RETRACE_END_WRAP = 16;
constexpr int DOTS_8 = 8, DOTS_9 = 9;
// Presentation period when the programmed timing has no vertical retrace.
constexpr int64_t NO_RETRACE_PRESENT_NS = 16666667;

// Overflow register bits: bit 8 and bit 9 of each vertical value.
struct OverflowBits {
    int bit8, bit9;
};
constexpr OverflowBits OVF_V_TOTAL = {0, 5};
constexpr OverflowBits OVF_V_DISPLAY_END = {1, 6};
constexpr OverflowBits OVF_V_RETRACE_START = {2, 7};

int vertical(const VgaState& v, uint8_t reg, OverflowBits b) {
    const uint8_t ovf = v.crtc[CRTC_OVERFLOW];
    return v.crtc[reg] | (((ovf >> b.bit8) & 1) << 8) | (((ovf >> b.bit9) & 1) << 9);
}

struct Beam {
    VgaTiming t;
    int64_t epoch_ns = 0;
    int64_t last_sync_ns = 0;
    int64_t retraces_before_epoch = 0;
    int64_t retraces = 0;
    int64_t next_retrace_ns = INT64_MAX;
    int64_t next_display_ns = INT64_MAX;  // the next frame's line 0, which follows a retrace
    VgaLatched latched;
    // The display has begun since the last retrace start, with the pel
    // panning latched then; until it begins, the coming frame pans by
    // the register as it stands.
    bool displaying = true;
    int task_id = 0;
    int64_t presented_retraces = -1;
    // The scan line the status register last looked at: [line_start_ns,
    // line_end_ns), its display ending at line_blank_ns, its vertical bits.
    int64_t line_start_ns = 0, line_blank_ns = 0, line_end_ns = 0;
    uint8_t line_bits = 0;
};
Beam g_beam;

int64_t frame_dots(const VgaTiming& t) { return int64_t(t.h_total_dots) * t.v_total_lines; }
bool has_retrace(const VgaTiming& t) { return t.v_retrace_start < t.v_total_lines; }
int64_t first_retrace_dot(const VgaTiming& t) { return int64_t(t.v_retrace_start) * t.h_total_dots; }

// Dots the beam has run since the epoch at machine time ns. Whole seconds
// and the rest are scaled apart so that 64 bits never overflow.
int64_t dots_at(const Beam& b, int64_t ns) {
    const int64_t elapsed = ns - b.epoch_ns;
    const int64_t seconds = elapsed / NS_PER_S, rest = elapsed % NS_PER_S;
    return seconds * b.t.dot_clock_hz + rest * b.t.dot_clock_hz / NS_PER_S;
}

// First machine time at which the beam has run `dots` dots.
int64_t time_of_dot(const Beam& b, int64_t dots) {
    const int64_t clock = b.t.dot_clock_hz;
    const int64_t seconds = dots / clock, rest = dots % clock;
    return b.epoch_ns + seconds * NS_PER_S + (rest * NS_PER_S + clock - 1) / clock;
}

// Retrace starts at dot positions in (0, dots]: the epoch itself starts a
// frame, not a retrace.
int64_t retraces_up_to(const Beam& b, int64_t dots) {
    if (!has_retrace(b.t)) return 0;
    const int64_t first = first_retrace_dot(b.t), frame = frame_dots(b.t);
    auto count = [&](int64_t d) { return d < first ? int64_t(0) : (d - first) / frame + 1; };
    return count(dots) - count(0);
}

// The next retrace start and display start after dots_now.
void update_next_events(Beam& b, int64_t dots_now) {
    const int64_t frame = frame_dots(b.t);
    b.next_display_ns = frame > 0 ? time_of_dot(b, (dots_now / frame + 1) * frame) : INT64_MAX;
    if (!has_retrace(b.t)) {
        b.next_retrace_ns = INT64_MAX;
        b.displaying = true;
        return;
    }
    const int64_t first = first_retrace_dot(b.t);
    const int64_t k = dots_now < first ? 0 : (dots_now - first) / frame + 1;
    b.next_retrace_ns = time_of_dot(b, first + k * frame);
    b.displaying = dots_now % frame < first;
}

// The retrace task runs at every retrace start, where a program's wait for
// the retrace ends (a sleeping machine wakes for the next task), and at
// every display start, where it hands the frame of that retrace to the host
// with both of its latched values.
int64_t first_task_due(const Beam& b, int64_t now) {
    return has_retrace(b.t) ? std::min(b.next_retrace_ns, b.next_display_ns) : now + NO_RETRACE_PRESENT_NS;
}

// The start address is latched when the vertical retrace begins, the pel
// panning when the frame's display begins (line 0).
void latch_start_address(Beam& b) {
    const VgaState& v = vga();
    b.latched.start_address = uint16_t((v.crtc[CRTC_START_HIGH] << 8) | v.crtc[CRTC_START_LOW]);
}
void latch_pel_pan(Beam& b) { b.latched.pel_pan = vga().attr[ATTR_PEL_PAN]; }

void sync_to(Beam& b, int64_t now) {
    if (now <= b.last_sync_ns) return;
    if (now < b.next_retrace_ns && now < b.next_display_ns) {
        b.last_sync_ns = now;
        return;
    }
    const int64_t dots = dots_at(b, now);
    const int64_t total = b.retraces_before_epoch + retraces_up_to(b, dots);
    if (total > b.retraces) {
        latch_start_address(b);
        b.retraces = total;
    }
    if (now >= b.next_display_ns) latch_pel_pan(b);
    b.last_sync_ns = now;
    update_next_events(b, dots);
}

int64_t retrace_task(int64_t now);
int64_t retrace_task_work(int64_t due);

RetracePicture g_picture;

// Where the display begins after the retrace that starts at retrace_ns.
int64_t display_after_retrace_ns(int64_t retrace_ns) {
    if (retrace_ns == INT64_MAX || !has_retrace(g_beam.t)) return retrace_ns;
    const Beam& b = g_beam;
    const int64_t frame = frame_dots(b.t);
    return time_of_dot(b, (dots_at(b, retrace_ns) / frame + 1) * frame);
}

// A new frame begins at `now` with timing t; the retrace task is moved to
// the new frame's retrace.
void start_epoch(Beam& b, int64_t now, const VgaTiming& t) {
    b.t = t;
    b.epoch_ns = now;
    b.last_sync_ns = now;
    b.retraces_before_epoch = b.retraces;
    b.line_start_ns = b.line_end_ns = now;  // no cached line
    latch_pel_pan(b);  // the new frame's display begins now
    update_next_events(b, 0);
    if (b.task_id) {
        remove_task(b.task_id);
        b.task_id = add_task(first_task_due(b, now), retrace_task, retrace_task_work);
    }
}

// The retrace task has work where a display begins when the host wants a
// frame and the picture changed; an unchanged picture changes by itself
// only at the retrace that turns a text blink phase.
int64_t retrace_task_work(int64_t due) {
    if (!host().wants_frame() || !g_picture.changed) return INT64_MAX;
    if (!has_retrace(g_beam.t)) return g_picture.changed() ? due : g_picture.turns_ns();
    // A frame goes out where the display begins, not at the retrace start.
    return g_picture.changed() ? std::max(due, g_beam.next_display_ns)
                               : display_after_retrace_ns(g_picture.turns_ns());
}

// The retrace task: hands the frame of each new retrace to the host.
int64_t retrace_task(int64_t now) {
    Beam& b = g_beam;
    sync_to(b, now);
    if (!has_retrace(b.t) || (b.displaying && b.retraces != b.presented_retraces)) {
        b.presented_retraces = b.retraces;
        // An unchanged picture is not scanned out again: the host still shows it.
        if (g_picture.changed && host().wants_frame() && g_picture.changed()) {
            static Frame frame;  // reused: its buffers keep their capacity
            g_picture.scan(frame);
            host().present(frame);
            g_picture.presented();
        }
    }
    return first_task_due(b, now);
}

}  // namespace

VgaTiming vga_timing() {
    const VgaState& v = vga();
    VgaTiming t;
    const int clock_select = (v.misc >> MISC_CLOCK_SHIFT) & 3;
    t.dot_clock_hz = clock_select == 1 ? DOT_CLOCK_28_HZ : DOT_CLOCK_25_HZ;
    if (v.sc[SC_CLOCKING] & SC_CLOCKING_HALF_DOT) t.dot_clock_hz /= 2;
    t.dots_per_char = (v.sc[SC_CLOCKING] & SC_CLOCKING_8DOT) ? DOTS_8 : DOTS_9;
    const int h_total_chars = v.crtc[CRTC_H_TOTAL] + H_TOTAL_BIAS;
    const int h_display_chars = std::min(v.crtc[CRTC_H_DISPLAY_END] + 1, h_total_chars);
    t.h_total_dots = h_total_chars * t.dots_per_char;
    t.h_display_dots = h_display_chars * t.dots_per_char;
    t.v_total_lines = vertical(v, CRTC_V_TOTAL, OVF_V_TOTAL) + V_TOTAL_BIAS;
    t.v_display_lines =
        std::min(vertical(v, CRTC_V_DISPLAY_END, OVF_V_DISPLAY_END) + V_END_BIAS, t.v_total_lines);
    t.v_retrace_start = vertical(v, CRTC_V_RETRACE_START, OVF_V_RETRACE_START);
    // The retrace ends at the first line whose low four bits match 11h.
    const int end = v.crtc[CRTC_V_RETRACE_END] & V_RETRACE_END_MASK;
    t.v_retrace_lines = (end - (t.v_retrace_start & V_RETRACE_END_MASK)) & V_RETRACE_END_MASK;
    if (t.v_retrace_lines == 0) t.v_retrace_lines = V_RETRACE_END_WRAP;
    const int64_t dots = int64_t(t.h_total_dots) * t.v_total_lines;
    t.frame_ns = dots * NS_PER_S / t.dot_clock_hz;
    t.line_ns = double(t.h_total_dots) * NS_PER_S / double(t.dot_clock_hz);
    t.refresh_hz = double(t.dot_clock_hz) / double(dots);
    return t;
}

void vga_sync() { sync_to(g_beam, now_ns()); }

namespace {
// How many lines into the vertical retrace `line` lies, or -1 outside it.
int lines_into_retrace(const VgaTiming& t, int line) {
    if (!has_retrace(t)) return -1;
    const int into = (line - t.v_retrace_start + t.v_total_lines) % t.v_total_lines;
    return into < t.v_retrace_lines ? into : -1;
}

// Caches the scan line containing machine time ns with its status bits.
void look_at_line(Beam& b, int64_t ns) {
    const VgaTiming& t = b.t;
    const int64_t dots = dots_at(b, ns);
    const int64_t line_index = dots / t.h_total_dots;
    const int line = int(line_index % t.v_total_lines);
    const int64_t line_dot = line_index * t.h_total_dots;
    b.line_start_ns = time_of_dot(b, line_dot);
    b.line_blank_ns = time_of_dot(b, line_dot + t.h_display_dots);
    b.line_end_ns = time_of_dot(b, line_dot + t.h_total_dots);
    b.line_bits = line >= t.v_display_lines ? STATUS_DISPLAY_DISABLED : 0;
    if (lines_into_retrace(t, line) >= 0) b.line_bits |= STATUS_VRETRACE;
}
}  // namespace

namespace {
uint8_t status_at(Beam& b, int64_t ns) {
    const int64_t now = std::max(ns, b.epoch_ns);
    if (now < b.line_start_ns || now >= b.line_end_ns) look_at_line(b, now);
    return uint8_t(b.line_bits | (now >= b.line_blank_ns ? STATUS_DISPLAY_DISABLED : 0));
}
}  // namespace

uint8_t vga_status() { return status_at(g_beam, now_ns()); }

uint8_t vga_sync_status(int64_t now) {
    sync_to(g_beam, now);
    return status_at(g_beam, now);
}

VgaLatched vga_latched() {
    vga_sync();
    VgaLatched l = g_beam.latched;
    if (!g_beam.displaying) l.pel_pan = vga().attr[ATTR_PEL_PAN];
    return l;
}

int64_t vga_retrace_count() {
    vga_sync();
    return g_beam.retraces;
}

int64_t vga_next_retrace_ns() { return g_beam.next_retrace_ns; }

int64_t vga_next_present_ns() { return has_retrace(g_beam.t) ? g_beam.next_display_ns : INT64_MAX; }

int64_t vga_status_settles_ns(int64_t ns) {
    const Beam& b = g_beam;
    const VgaTiming& t = b.t;
    if (t.h_total_dots <= 0 || t.v_total_lines <= 0) return INT64_MAX;
    ns = std::max(ns, b.epoch_ns);
    const int64_t dots = dots_at(b, ns);
    const int64_t line_index = dots / t.h_total_dots;
    const int line = int(line_index % t.v_total_lines);
    if (const int into = lines_into_retrace(t, line); into >= 0)
        return time_of_dot(b, (line_index - into + t.v_retrace_lines) * t.h_total_dots);
    if (line >= t.v_display_lines)  // vertical blanking: display comes back at line 0
        return time_of_dot(b, (line_index - line + t.v_total_lines) * t.h_total_dots);
    if (dots - line_index * t.h_total_dots >= t.h_display_dots) {  // horizontal blanking
        const int next = line + 1;
        const int64_t to_display = next < t.v_display_lines ? 1 : t.v_total_lines - line;
        return time_of_dot(b, (line_index + to_display) * t.h_total_dots);
    }
    return INT64_MAX;
}

int64_t vga_retrace_ns(int64_t n) {
    vga_sync();
    const Beam& b = g_beam;
    if (!has_retrace(b.t)) return INT64_MAX;
    if (n <= b.retraces) return b.last_sync_ns;  // begun already
    // Retrace starts lie at first + j * frame; those after the epoch are
    // counted from 1 (a start at dot 0 is the epoch's own, not counted).
    const int64_t first = first_retrace_dot(b.t), frame = frame_dots(b.t);
    const int64_t j = n - b.retraces_before_epoch - (first == 0 ? 0 : 1);
    return time_of_dot(b, first + j * frame);
}

void vga_timing_changed() {
    Beam& b = g_beam;
    const int64_t now = now_ns();
    sync_to(b, now);
    const VgaTiming t = vga_timing();
    if (!(t == b.t)) start_epoch(b, std::max(now, b.last_sync_ns), t);
}

void vga_set_retrace_picture(const RetracePicture& picture) { g_picture = picture; }

void vga_timing_install() {
    Beam& b = g_beam;
    if (b.task_id) remove_task(b.task_id);
    b = Beam{};
    const int64_t now = now_ns();
    start_epoch(b, now, vga_timing());
    b.task_id = add_task(first_task_due(b, now), retrace_task, retrace_task_work);
}

}  // namespace pc
