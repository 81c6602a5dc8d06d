// The web page host (see host_web.h).
//
// Invariants: everything runs on the page's one thread. The page's event
// handlers run while the machine sleeps (ASYNCIFY has unwound it) and only
// append to pending_; the machine takes them at its polls.
#include "platform/host/web/host_web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host_sdl_clock.h"
#include "platform/host/web/web_keys.h"
#include "platform/host/window_fit.h"

// The page's side, in small pieces; page_pre.js holds the rest (files, sound).
// clang-format off
EM_JS(double, web_area_w, (), {
    const s = document.getElementById('screen');
    return s ? s.clientWidth * (window.devicePixelRatio || 1) : 0;
});
EM_JS(double, web_area_h, (), {
    const s = document.getElementById('screen');
    return s ? s.clientHeight * (window.devicePixelRatio || 1) : 0;
});
// Copies rows first .. first + rows - 1 of the RGBA frame into the frame
// canvas, then draws that by whole factors fx, fy onto the page's canvas,
// which the page shows at css (CSS pixels inside #screen).
EM_JS(void, web_show, (const uint8_t* rgba, int w, int h, int first, int rows, int fx, int fy,
                       double x, double y, double cw, double ch), {
    const c = document.getElementById('canvas');
    if (!c) return;
    let src = Module.planorFrame;
    if (!src || src.width != w || src.height != h) {
        src = Module.planorFrame = document.createElement('canvas');
        src.width = w;
        src.height = h;
    }
    if (rows > 0) {
        const img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
        src.getContext('2d').putImageData(img, 0, 0, 0, first, w, rows);
    }
    if (c.width != w * fx || c.height != h * fy) {
        c.width = w * fx;
        c.height = h * fy;
    }
    const g = c.getContext('2d');
    g.imageSmoothingEnabled = false;
    g.drawImage(src, 0, 0, w * fx, h * fy);
    c.style.left = x + 'px';
    c.style.top = y + 'px';
    c.style.width = cw + 'px';
    c.style.height = ch + 'px';
});
EM_JS(void, web_audio_push, (const int16_t* samples, int n), {
    if (Module.planorAudioPush) Module.planorAudioPush(HEAP16.subarray(samples >> 1, (samples >> 1) + n));
});
EM_JS(void, web_sync_files, (), {
    if (Module.planorSyncFiles) Module.planorSyncFiles();
});
EM_JS(void, web_set_title, (const char* title), {
    document.title = UTF8ToString(title);
});
EM_JS(int, web_hidden, (), {
    return document.hidden ? 1 : 0;
});
EM_JS(void, web_tell_capture, (int wanted, int locked), {
    if (Module.planorCaptureChanged) Module.planorCaptureChanged(!!wanted, !!locked);
});
// clang-format on

namespace pc {

namespace {
constexpr int64_t NS_PER_MS = 1'000'000;
// A wait that may end early for input sleeps in steps of at most this.
constexpr int64_t INPUT_STEP_NS = 10 * NS_PER_MS;
constexpr int BYTES_PER_RGB = 3, BYTES_PER_RGBA = 4;
constexpr uint8_t OPAQUE = 255;
constexpr const char* CANVAS = "#canvas";
// DOM mouse buttons (left, middle, right) and HostEvent's (left, right, middle).
constexpr int DOM_BUTTONS = 3;
constexpr int HOST_BUTTON_OF_DOM[DOM_BUTTONS] = {0, 2, 1};

// The page's clock; every real wait is a sleep that lets the browser run.
//
// Reading the browser's clock (performance.now()) costs more than a port
// poll of the machine is worth: read at every poll, it took about 70 % of
// the game page's time in headless Chromium and kept a core busy. So
// now_ns() reads it afresh only every READS_PER_LOOK calls (a few polls, a
// few microseconds of machine time) and returns the last reading between;
// waits always read it.
constexpr int READS_PER_LOOK = 32;

class PageTime : public RealTime {
public:
    PageTime() : start_ms_(emscripten_get_now()) { last_yield_ = look(); }
    int64_t now_ns() override {
        if (++reads_ >= READS_PER_LOOK) look();
        return last_;
    }
    bool wait_until(int64_t until_ns, bool wake_on_input) override {
        for (;;) {
            if (wake_on_input && input_waiting && input_waiting()) return true;
            const int64_t remain = until_ns - look();
            if (remain <= 0) return false;
            const int64_t step = wake_on_input ? std::min(remain, INPUT_STEP_NS) : remain;
            yield(int(std::ceil(double(step) / NS_PER_MS)));
        }
    }
    // Lets the browser run for about ms milliseconds (0: just its queued work).
    void yield(int ms) {
        emscripten_sleep(unsigned(ms));
        last_yield_ = look();
        if (last_yield_ - last_sync_ >= SYNC_EVERY_NS) {
            last_sync_ = last_yield_;
            web_sync_files();
        }
    }
    // Yields when the machine has not let the browser run for a while.
    void yield_if_due() {
        if (now_ns() - last_yield_ >= YIELD_EVERY_NS) yield(0);
    }
    std::function<bool()> input_waiting;

private:
    double start_ms_;
    int64_t last_ = 0;  // the last reading
    int reads_ = 0;     // calls since
    int64_t last_yield_ = 0;
    // Reads the browser's clock; it never goes back.
    int64_t look() {
        reads_ = 0;
        last_ = std::max(last_, int64_t((emscripten_get_now() - start_ms_) * NS_PER_MS));
        return last_;
    }
    int64_t last_sync_ = 0;
};

class WebHost : public Host {
public:
    WebHost();
    bool headless() const override { return false; }
    int64_t now_ns() override { return clock_.now(); }
    void sleep_until(int64_t deadline_ns) override { clock_.sleep_until(deadline_ns); }
    void spend_ns(int64_t ns) override { clock_.spend(ns); }
    void open(const std::string& title) override { web_set_title(title.c_str()); }
    void present(const Frame& frame) override;
    bool wants_frame() override { return web_hidden() == 0; }
    bool next_event(HostEvent& ev) override;
    void queue_audio(const int16_t* samples, size_t count) override { web_audio_push(samples, int(count)); }
    bool set_mouse_captured(bool on) override;

private:
    PageTime real_;
    PacedClock clock_{real_};
    Frame frame_;
    uint64_t shown_serial_ = 0;
    std::vector<uint8_t> rgba_;
    PictureRect css_{};  // the canvas in CSS pixels inside #screen
    std::vector<HostEvent> pending_;
    size_t pending_pos_ = 0;
    bool capture_wanted_ = false;
    bool locked_ = false;

    void push(const HostEvent& ev) { pending_.push_back(ev); }
    void show(int first, int rows);
    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL on_lock(int type, const EmscriptenPointerlockChangeEvent* e, void* self);
    static EM_BOOL on_resize(int type, const EmscriptenUiEvent* e, void* self);
};

WebHost::WebHost() {
    real_.input_waiting = [this] { return pending_pos_ < pending_.size(); };
    const char* doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_keydown_callback(doc, this, true, on_key);
    emscripten_set_keyup_callback(doc, this, true, on_key);
    emscripten_set_mousemove_callback(CANVAS, this, true, on_mouse);
    emscripten_set_mousedown_callback(CANVAS, this, true, on_mouse);
    emscripten_set_mouseup_callback(doc, this, true, on_mouse);
    emscripten_set_pointerlockchange_callback(doc, this, true, on_lock);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, on_resize);
}

// Lays the picture out in #screen and draws rows of rgba_ (none: the
// frame canvas as it is, after a resize).
void WebHost::show(int first, int rows) {
    const double dpr = emscripten_get_device_pixel_ratio();
    const DisplaySize area{int(web_area_w()), int(web_area_h())};
    if (area.w <= 0 || area.h <= 0) return;
    const PictureRect r = picture_rect_for(frame_.width, frame_.height, area, ScaleMode::Sharp);
    const Factors f = sharp_prescale(frame_.width, frame_.height, r);
    css_ = PictureRect{int(r.x / dpr), int(r.y / dpr), int(r.w / dpr), int(r.h / dpr)};
    web_show(rgba_.data(), frame_.width, frame_.height, first, rows, f.x, f.y, r.x / dpr, r.y / dpr, r.w / dpr,
             r.h / dpr);
}

void WebHost::present(const Frame& f) {
    real_.yield_if_due();
    if (f.width <= 0 || f.height <= 0 || f.rgb.size() < size_t(f.width) * size_t(f.height) * BYTES_PER_RGB) return;
    const size_t pitch = size_t(f.width) * BYTES_PER_RGB;
    int first = 0, last = f.height - 1;
    const bool resized = f.width != frame_.width || f.height != frame_.height;
    const bool follows = f.serial != 0 && f.serial == shown_serial_ + 1;
    shown_serial_ = f.serial;
    if (!resized) {
        if (follows) {  // the machine says which rows can differ from the frame shown
            first = std::max(first, f.rows_from);
            last = std::min(last, f.rows_to);
        }
        while (first <= last && std::memcmp(&f.rgb[first * pitch], &frame_.rgb[first * pitch], pitch) == 0) ++first;
        while (last >= first && std::memcmp(&f.rgb[last * pitch], &frame_.rgb[last * pitch], pitch) == 0) --last;
        if (first > last) return;
        std::memcpy(&frame_.rgb[first * pitch], &f.rgb[first * pitch], (last - first + 1) * pitch);
    } else {
        frame_.width = f.width;
        frame_.height = f.height;
        frame_.rgb = f.rgb;
        rgba_.assign(size_t(f.width) * size_t(f.height) * BYTES_PER_RGBA, OPAQUE);
    }
    for (int y = first; y <= last; ++y) {
        const uint8_t* in = &frame_.rgb[y * pitch];
        uint8_t* out = &rgba_[size_t(y) * size_t(f.width) * BYTES_PER_RGBA];
        for (int x = 0; x < f.width; ++x, in += BYTES_PER_RGB, out += BYTES_PER_RGBA) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    show(first, last - first + 1);
}

bool WebHost::next_event(HostEvent& ev) {
    if (pending_pos_ >= pending_.size()) {
        pending_.clear();
        pending_pos_ = 0;
        real_.yield_if_due();
    }
    if (pending_pos_ >= pending_.size()) return false;
    ev = pending_[pending_pos_++];
    clock_.note_activity();
    return true;
}

// The pointer is locked only from the person's own click on the canvas
// (the page says so while it is wanted), never from a key.
bool WebHost::set_mouse_captured(bool on) {
    capture_wanted_ = on;
    if (!on && locked_) emscripten_exit_pointerlock();
    web_tell_capture(capture_wanted_, locked_);
    return true;
}

EM_BOOL WebHost::on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto* h = static_cast<WebHost*>(self);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (std::strcmp(e->code, "Pause") == 0 && e->ctrlKey) {
        if (down) {
            HostEvent b;
            b.type = HostEvent::Type::Break;
            h->push(b);
        }
        return true;
    }
    WebKey k;
    // The browser's own keys (and the system key's chords) stay the browser's.
    if (e->metaKey || !dom_code_to_pc(e->code, k)) return false;
    HostEvent ev;
    ev.type = HostEvent::Type::Key;
    ev.scancode = k.scancode;
    ev.extended = k.extended;
    ev.pressed = down;
    // With Ctrl or Alt the BIOS makes the character from the scan code.
    if (down && !e->ctrlKey && !e->altKey) ev.ch = dom_key_to_cp437(e->key);
    h->push(ev);
    return true;
}

EM_BOOL WebHost::on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* h = static_cast<WebHost*>(self);
    HostEvent ev;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        if (h->locked_) {
            ev.type = HostEvent::Type::MouseRel;
            ev.x = e->movementX;
            ev.y = e->movementY;
        } else {
            if (h->capture_wanted_ || h->frame_.width <= 0 || h->css_.w <= 0 || h->css_.h <= 0) return false;
            ev.type = HostEvent::Type::MouseMove;
            ev.x = std::clamp(double(e->targetX) * h->frame_.width / h->css_.w, 0.0, double(h->frame_.width - 1));
            ev.y = std::clamp(double(e->targetY) * h->frame_.height / h->css_.h, 0.0, double(h->frame_.height - 1));
        }
        h->push(ev);
        return true;
    }
    if (e->button < 0 || e->button >= DOM_BUTTONS) return false;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && h->capture_wanted_ && !h->locked_) {
        emscripten_request_pointerlock(CANVAS, false);  // in the click's own handler
        return true;
    }
    ev.type = HostEvent::Type::MouseButton;
    ev.pressed = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    ev.button = HOST_BUTTON_OF_DOM[e->button];
    h->push(ev);
    return true;
}

EM_BOOL WebHost::on_lock(int, const EmscriptenPointerlockChangeEvent* e, void* self) {
    auto* h = static_cast<WebHost*>(self);
    h->locked_ = e->isActive;
    web_tell_capture(h->capture_wanted_, h->locked_);
    return false;
}

EM_BOOL WebHost::on_resize(int, const EmscriptenUiEvent*, void* self) {
    auto* h = static_cast<WebHost*>(self);
    if (h->frame_.width > 0) h->show(0, 0);
    return false;
}
}  // namespace

std::unique_ptr<Host> make_web_host() { return std::make_unique<WebHost>(); }

}  // namespace pc
