// The SDL2 window host: window and picture, input events, audio device and
// the real-time paced machine clock (see platform/host_sdl.h).
//
// Invariants: only the audio device's thread touches the AudioRing besides
// queue_audio(), and only under its mutex; everything else runs on the
// machine's thread. The machine clock never runs backwards.
#include "platform/host/host_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/break_signal.h"
#include "platform/dos/console.h"
#include "platform/host/host_sdl_audio.h"
#include "platform/host/host_sdl_clock.h"
#include "platform/host/png_writer.h"

namespace pc {

namespace {
constexpr int64_t NS_PER_S = 1000000000;
constexpr int64_t NS_PER_MS = 1000000;
constexpr int64_t PUMP_INTERVAL_NS = 1000000;
constexpr int DEFAULT_FRAME_W = 640;  // text mode, until a first frame arrives
constexpr int DEFAULT_FRAME_H = 400;
constexpr int MAX_DEFAULT_SCALE = 3;
constexpr double DESKTOP_FILL = 0.9;
constexpr int ASPECT_W = 4, ASPECT_H = 3;
constexpr int BYTES_PER_RGB = 3;
constexpr int AUDIO_DEVICE_SAMPLES = 512;  // the device's block: about 12 ms

// HostEvent::button numbers.
constexpr int HOST_BUTTON_LEFT = 0, HOST_BUTTON_RIGHT = 1, HOST_BUTTON_MIDDLE = 2;

extern "C" void audio_callback(void* user, Uint8* stream, int len) {
    static_cast<AudioRing*>(user)->pull(reinterpret_cast<int16_t*>(stream), size_t(len) / sizeof(int16_t));
}

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return (end && *end == 0) ? int(n) : fallback;
}

// Real time from SDL's performance counter; sleeping wakes for window input.
class SdlRealTime : public RealTime {
public:
    SdlRealTime() : start_(SDL_GetPerformanceCounter()), freq_(SDL_GetPerformanceFrequency()) {}
    int64_t now_ns() override {
        const uint64_t c = SDL_GetPerformanceCounter() - start_;
        return int64_t(c / freq_ * NS_PER_S + (c % freq_) * NS_PER_S / freq_);
    }
    bool wait_until(int64_t until_ns, bool wake_on_input) override;
    std::function<bool()> input_waiting;  // events the host took but did not hand out yet
    std::function<void()> waited_quietly;  // a wait for window events timed out

private:
    uint64_t start_, freq_;
};

bool SdlRealTime::wait_until(int64_t until_ns, bool wake_on_input) {
    int64_t remain = until_ns - now_ns();
    if (remain <= 0) return false;
    if (wake_on_input) {
        if (input_waiting && input_waiting()) return true;
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
        // Whole milliseconds waiting for window events; one wake-up is
        // cheaper than precision here (the machine clock does not depend on it).
        if (remain >= NS_PER_MS) {
            const bool woke = SDL_WaitEventTimeout(nullptr, int(remain / NS_PER_MS)) != 0;
            // A wait that ended without an event has just looked at the
            // window's queue: the next poll need not look again at once.
            if (!woke && waited_quietly) waited_quietly();
            return woke;
        }
    }
    const timespec ts{time_t(remain / NS_PER_S), long(remain % NS_PER_S)};
    nanosleep(&ts, nullptr);
    return false;
}

class SdlHost;
SdlHost* g_sdl_host = nullptr;

class SdlHost : public Host {
public:
    SdlHost();
    ~SdlHost() override;
    bool headless() const override { return false; }
    int64_t now_ns() override { return clock_.now(); }
    void sleep_until(int64_t deadline_ns) override { clock_.sleep_until(deadline_ns); }
    void spend_ns(int64_t ns) override { clock_.spend(ns); }
    void open(const std::string& title) override;
    void present(const Frame& frame) override;
    bool wants_frame() override;
    bool next_event(HostEvent& ev) override;
    void queue_audio(const int16_t* samples, size_t count) override;

    bool set_captured(bool on);

private:
    SdlRealTime real_;
    PacedClock clock_{real_};
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    bool audio_tried_ = false;
    AudioRing ring_;
    std::string title_;
    Frame frame_;
    bool fullscreen_ = false;
    bool minimized_ = false;
    bool captured_ = false;
    bool break_pending_ = false;  // a terminal's Ctrl+C not handed out yet
    int scale_ = 1;
    int64_t last_pump_real_ = -PUMP_INTERVAL_NS;
    std::vector<HostEvent> pending_;
    size_t pending_pos_ = 0;
    int shot_number_ = 0;

    void open_audio();
    int choose_scale(const DisplaySize& d) const;
    void fit_window();
    SDL_Rect picture_rect() const;
    void draw();
    void pump();
    void translate(const SDL_Event& e, const SDL_Event* next, bool& used_next);
    void key_event(const SDL_KeyboardEvent& k, const SDL_Event* next, bool& used_next);
    void mouse_motion(const SDL_MouseMotionEvent& m);
    void push(const HostEvent& ev) { pending_.push_back(ev); }
    void toggle_fullscreen();
    void save_screenshot();
};

SdlHost::SdlHost() {
    g_sdl_host = this;
    install_break_signal();
    fullscreen_ = env_int("PLANOR_FULLSCREEN", 0) != 0;
    real_.waited_quietly = [this] { last_pump_real_ = real_.now_ns(); };
    real_.input_waiting = [this] {
        if (take_break_signal()) break_pending_ = true;
        return break_pending_ || pending_pos_ < pending_.size();
    };
}

SdlHost::~SdlHost() {
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    if (g_sdl_host == this) g_sdl_host = nullptr;
}

void SdlHost::open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound device: silent
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE_HZ;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = AUDIO_DEVICE_SAMPLES;
    want.callback = audio_callback;
    want.userdata = &ring_;
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's format
    if (audio_) SDL_PauseAudioDevice(audio_, 0);
}

// The device is opened with the first sound that is not silence, so a
// program that never plays anything never touches the sound system.
void SdlHost::queue_audio(const int16_t* samples, size_t count) {
    if (!audio_) {
        if (audio_tried_ || std::all_of(samples, samples + count, [](int16_t v) { return v == 0; })) return;
        audio_tried_ = true;
        open_audio();
    }
    if (audio_) ring_.push(samples, count);
}

int SdlHost::choose_scale(const DisplaySize& d) const {
    const int wanted = env_int("PLANOR_SCALE", 0);
    if (wanted >= 1) return wanted;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
    int s = MAX_DEFAULT_SCALE;
    while (s > 1 && (d.w * s > mode.w * DESKTOP_FILL || d.h * s > mode.h * DESKTOP_FILL)) --s;
    return s;
}

void SdlHost::open(const std::string& title) {
    title_ = title;
    if (window_) {
        SDL_SetWindowTitle(window_, title.c_str());
        return;
    }
    const DisplaySize d = display_size_for(DEFAULT_FRAME_W, DEFAULT_FRAME_H);
    scale_ = choose_scale(d);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, d.w * scale_,
                               d.h * scale_, flags);
    if (!window_) {
        std::fprintf(stderr, "planor: cannot open a window: %s\n", SDL_GetError());
        return;
    }
    // No vsync: presenting must never hold the machine's clock back.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    SDL_StartTextInput();
    draw();
}

// A 4:3 rectangle as large as fits the window, centred.
SDL_Rect SdlHost::picture_rect() const {
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    int w = ww, h = ww * ASPECT_H / ASPECT_W;
    if (h > wh) {
        h = wh;
        w = wh * ASPECT_W / ASPECT_H;
    }
    return SDL_Rect{(ww - w) / 2, (wh - h) / 2, w, h};
}

void SdlHost::fit_window() {
    if (fullscreen_ || !window_) return;
    const DisplaySize d = display_size_for(frame_.width, frame_.height);
    SDL_SetWindowSize(window_, d.w * scale_, d.h * scale_);
}

void SdlHost::draw() {
    if (!renderer_) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    if (texture_) {
        const SDL_Rect dst = picture_rect();
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
}

void SdlHost::present(const Frame& f) {
    if (!renderer_ || f.width <= 0 || f.height <= 0 ||
        f.rgb.size() < size_t(f.width) * size_t(f.height) * BYTES_PER_RGB)
        return;
    // The machine hands over a frame only when its picture changed; only the
    // rows that changed go to the texture (a blinking cursor is a few rows).
    const bool resized = f.width != frame_.width || f.height != frame_.height;
    const size_t pitch = size_t(f.width) * BYTES_PER_RGB;
    int first = 0, last = f.height - 1;
    if (!resized && texture_) {
        while (first <= last && std::memcmp(&f.rgb[first * pitch], &frame_.rgb[first * pitch], pitch) == 0) ++first;
        while (last >= first && std::memcmp(&f.rgb[last * pitch], &frame_.rgb[last * pitch], pitch) == 0) --last;
        if (first > last) return;  // nothing the window shows differs
        std::memcpy(&frame_.rgb[first * pitch], &f.rgb[first * pitch], (last - first + 1) * pitch);
        std::memcpy(&frame_.index[size_t(first) * f.width], &f.index[size_t(first) * f.width],
                    size_t(last - first + 1) * f.width);
    } else {
        frame_ = f;
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, f.width,
                                     f.height);
        fit_window();
    }
    if (!texture_) return;
    const SDL_Rect rows{0, first, f.width, last - first + 1};
    SDL_UpdateTexture(texture_, &rows, &frame_.rgb[first * pitch], int(pitch));
    draw();
}

bool SdlHost::wants_frame() { return window_ && !minimized_; }

void SdlHost::toggle_fullscreen() {
    if (!window_) return;
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen_ && frame_.width > 0) fit_window();
    draw();
}

bool SdlHost::set_captured(bool on) {
    if (!window_) return false;
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) return false;
    captured_ = on;
    return true;
}

// The raw frame as PNG in PLANOR_SHOTS (or the current folder), named after
// the program with the first number not taken yet.
void SdlHost::save_screenshot() {
    if (frame_.width <= 0) return;
    const char* dir = std::getenv("PLANOR_SHOTS");
    const std::filesystem::path folder = dir && *dir ? dir : ".";
    const std::string base = title_.empty() ? "planor" : title_;
    constexpr int MAX_SHOTS = 1000;
    std::filesystem::path path;
    do {
        char number[16];
        std::snprintf(number, sizeof number, "-%03d.png", shot_number_++);
        path = folder / (base + number);
    } while (std::filesystem::exists(path) && shot_number_ < MAX_SHOTS);
    if (write_png(path.string(), frame_))
        std::fprintf(stderr, "planor: screenshot %s\n", path.c_str());
    else
        std::fprintf(stderr, "planor: screenshot %s could not be written\n", path.c_str());
}

bool SdlHost::next_event(HostEvent& ev) {
    if (pending_pos_ >= pending_.size()) {
        pending_.clear();
        pending_pos_ = 0;
        if (real_.now_ns() - last_pump_real_ >= PUMP_INTERVAL_NS) pump();
        if (take_break_signal()) break_pending_ = true;
        if (break_pending_) {
            break_pending_ = false;
            HostEvent b;
            b.type = HostEvent::Type::Break;
            push(b);
        }
    }
    if (pending_pos_ >= pending_.size()) return false;
    ev = pending_[pending_pos_++];
    clock_.note_activity();
    return true;
}

void SdlHost::pump() {
    last_pump_real_ = real_.now_ns();
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
    // A key's text follows its key-down; if the batch ends right after one,
    // give the text one more look so the two stay paired.
    if (!events.empty() && events.back().type == SDL_KEYDOWN)
        while (SDL_PollEvent(&e)) events.push_back(e);
    for (size_t i = 0; i < events.size(); ++i) {
        bool used_next = false;
        translate(events[i], i + 1 < events.size() ? &events[i + 1] : nullptr, used_next);
        if (used_next) ++i;
    }
}

void SdlHost::translate(const SDL_Event& e, const SDL_Event* next, bool& used_next) {
    switch (e.type) {
    case SDL_QUIT: {
        HostEvent q;
        q.type = HostEvent::Type::Quit;
        push(q);
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: minimized_ = false; draw(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: draw(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (captured_) set_captured(false);
            break;
        default: break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key_event(e.key, next, used_next); break;
    case SDL_TEXTINPUT: {
        // Text without a key (an input method, a paste): each character on its own.
        const std::string_view s(e.text.text);
        size_t i = 0;
        while (i < s.size()) {
            uint8_t c = 0;
            if (unicode_to_cp437(utf8_next(s, i), c) && c) {
                HostEvent t;
                t.type = HostEvent::Type::Text;
                t.ch = c;
                push(t);
            }
        }
        break;
    }
    case SDL_MOUSEMOTION: mouse_motion(e.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HostEvent b;
        b.type = HostEvent::Type::MouseButton;
        b.pressed = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT) b.button = HOST_BUTTON_LEFT;
        else if (e.button.button == SDL_BUTTON_RIGHT) b.button = HOST_BUTTON_RIGHT;
        else if (e.button.button == SDL_BUTTON_MIDDLE) b.button = HOST_BUTTON_MIDDLE;
        else break;
        push(b);
        break;
    }
    default: break;
    }
}

void SdlHost::key_event(const SDL_KeyboardEvent& k, const SDL_Event* next, bool& used_next) {
    const bool down = k.type == SDL_KEYDOWN;
    const SDL_Scancode sc = k.keysym.scancode;
    const Uint16 mod = k.keysym.mod;
    // The host's own keys never reach the machine.
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
        if (down && !k.repeat) toggle_fullscreen();
        return;
    }
    if (sc == SDL_SCANCODE_F12 || sc == SDL_SCANCODE_PRINTSCREEN) {
        if (down && !k.repeat) save_screenshot();
        return;
    }
    if (sc == SDL_SCANCODE_F10 && (mod & KMOD_CTRL)) {
        if (down && !k.repeat) set_captured(!captured_);
        return;
    }
    if (sc == SDL_SCANCODE_PAUSE && (mod & KMOD_CTRL)) {
        if (down) {
            HostEvent b;
            b.type = HostEvent::Type::Break;
            push(b);
        }
        return;
    }
    PcKey pk;
    if (!sdl_scancode_to_pc(sc, pk)) return;
    HostEvent ev;
    ev.type = HostEvent::Type::Key;
    ev.scancode = pk.scancode;
    ev.extended = pk.extended;
    ev.pressed = down;
    if (down && next && next->type == SDL_TEXTINPUT) {
        // The character the layout typed for this key; further characters
        // of the same text (a dead key's leftover) follow as Text events.
        const std::string_view s(next->text.text);
        size_t i = 0;
        uint8_t c = 0;
        if (unicode_to_cp437(utf8_next(s, i), c)) ev.ch = c;
        used_next = true;
        push(ev);
        while (i < s.size()) {
            if (unicode_to_cp437(utf8_next(s, i), c) && c) {
                HostEvent t;
                t.type = HostEvent::Type::Text;
                t.ch = c;
                push(t);
            }
        }
        return;
    }
    push(ev);
}

void SdlHost::mouse_motion(const SDL_MouseMotionEvent& m) {
    HostEvent ev;
    if (captured_) {
        ev.type = HostEvent::Type::MouseRel;
        ev.x = m.xrel;
        ev.y = m.yrel;
        push(ev);
        return;
    }
    if (!renderer_ || frame_.width <= 0) return;
    // Window pixels to frame pixels through the picture's rectangle.
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const double px = ww > 0 ? double(m.x) * ow / ww : m.x;
    const double py = wh > 0 ? double(m.y) * oh / wh : m.y;
    const SDL_Rect r = picture_rect();
    if (r.w <= 0 || r.h <= 0) return;
    ev.type = HostEvent::Type::MouseMove;
    ev.x = std::clamp((px - r.x) * frame_.width / r.w, 0.0, double(frame_.width - 1));
    ev.y = std::clamp((py - r.y) * frame_.height / r.h, 0.0, double(frame_.height - 1));
    push(ev);
}
}  // namespace

DisplaySize display_size_for(int frame_w, int frame_h) {
    // The monitor shows every mode 4:3: keep the larger of the frame's width
    // and the width its height needs at 4:3, so no side is shrunk.
    const int w = std::max(frame_w, (frame_h * ASPECT_W + ASPECT_H / 2) / ASPECT_H);
    return DisplaySize{w, (w * ASPECT_H + ASPECT_W / 2) / ASPECT_W};
}

bool set_mouse_captured(bool on) { return g_sdl_host && g_sdl_host->set_captured(on); }

std::unique_ptr<Host> make_sdl_host() {
    // Ctrl+C at the terminal is ours (it becomes Break), not a quit request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return nullptr;
    return std::make_unique<SdlHost>();
}

}  // namespace pc
