// The SDL2 window host: window and picture, input events, audio device and
// the real-time paced machine clock (see platform/host_sdl.h).
//
// Invariants: only the audio device's thread touches the AudioRing besides
// queue_audio(), and only under its mutex; everything else runs on the
// machine's thread. The machine clock never runs backwards.
#include "platform/host/host_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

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
#include "platform/host/audio_out.h"
#include "platform/host/gif_recorder.h"
#include "platform/host/host_sdl_audio.h"
#include "platform/host/host_sdl_clock.h"
#include "platform/host/muted_stderr.h"
#include "platform/host/png_writer.h"
#include "platform/host/script.h"
#include "platform/host/settings.h"
#include "platform/host/display_pace.h"
#include "platform/host/soft_picture.h"
#include "platform/host/window_icon.h"

namespace pc {

namespace {
constexpr int64_t NS_PER_S = 1000000000;
constexpr int64_t NS_PER_MS = 1000000;
constexpr int64_t PUMP_INTERVAL_NS = 1000000;
// SDL's event pump also does periodic chores (keeping the screen saver
// away): however quiet the display, it runs at least this often.
constexpr int64_t PUMP_AT_LEAST_NS = NS_PER_S;
// Without the display's socket to watch, sleeps shorter than this are plain
// sleeps, not waits for window input: SDL's timed wait costs a few hundred
// microseconds of round trips each time, and an idle frame loop sleeps once
// or twice a frame. Input that comes meanwhile is taken when the sleep
// ends, at most this late.
constexpr int64_t INPUT_WAIT_MIN_NS = 20 * NS_PER_MS;
constexpr int DEFAULT_FRAME_W = 720;  // text mode, until a first frame arrives
constexpr int DEFAULT_FRAME_H = 400;
constexpr int BYTES_PER_RGB = 3;

// HostEvent::button numbers.
constexpr int HOST_BUTTON_LEFT = 0, HOST_BUTTON_RIGHT = 1, HOST_BUTTON_MIDDLE = 2;

extern "C" void audio_callback(void* user, Uint8* stream, int len) {
    static_cast<AudioRing*>(user)->pull(reinterpret_cast<int16_t*>(stream), size_t(len) / sizeof(int16_t));
}

// Video drivers of SDL that open no window anybody can see.
bool invisible_driver(const char* name) {
    return name && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

// A function of the X library SDL's X11 driver loaded, or null. The library
// is looked up where SDL has it; the lookup takes no reference of its own.
void* x11_symbol(const char* name) {
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return nullptr;
    void* fn = dlsym(lib, name);
    dlclose(lib);  // only drops the reference dlopen took; SDL keeps the library
    return fn;
}

// Real time from SDL's performance counter; sleeping wakes for window input.
class SdlRealTime : public RealTime {
public:
    SdlRealTime() : start_(SDL_GetPerformanceCounter()), freq_(SDL_GetPerformanceFrequency()) {}
    int64_t now_ns() override {
        const uint64_t c = SDL_GetPerformanceCounter() - start_;
        if (freq_ == uint64_t(NS_PER_S)) return int64_t(c);  // a counter in nanoseconds (Linux): no divisions
        return int64_t(c / freq_ * NS_PER_S + (c % freq_) * NS_PER_S / freq_);
    }
    bool wait_until(int64_t until_ns, bool wake_on_input) override;
    std::function<bool()> input_waiting;  // events the host took but did not hand out yet
    std::function<void()> waited_quietly;  // a wait for window events timed out
    // The X server's socket, and whether the X library holds events it read
    // from it already; -1 with another window system.
    int display_fd = -1;
    std::function<bool()> display_holds_events;

private:
    uint64_t start_, freq_;
    bool wait_on_display(int64_t remain_ns);
};

// Sleeps until data arrives from the X server or the time is up: no round
// trip, and to the nanosecond. A wait that saw nothing come leaves nothing
// for the event pump to find.
bool SdlRealTime::wait_on_display(int64_t remain_ns) {
    if (display_holds_events && display_holds_events()) return true;
    pollfd socket{display_fd, POLLIN, 0};
    const timespec ts{time_t(remain_ns / NS_PER_S), long(remain_ns % NS_PER_S)};
    const int ready = ppoll(&socket, 1, &ts, nullptr);
    if (ready > 0) return true;  // events, or the connection broke: the pump finds out which
    if (ready == 0 && waited_quietly) waited_quietly();
    return false;
}

bool SdlRealTime::wait_until(int64_t until_ns, bool wake_on_input) {
    int64_t remain = until_ns - now_ns();
    if (remain <= 0) return false;
    if (wake_on_input) {
        if (input_waiting && input_waiting()) return true;
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
        if (display_fd >= 0) return wait_on_display(remain);
        // Whole milliseconds waiting for window events; one wake-up is
        // cheaper than precision here (the machine clock does not depend on it).
        if (remain >= INPUT_WAIT_MIN_NS) {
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
void watch_x_connection(const char* driver);

class SdlHost : public Host {
public:
    SdlHost();
    ~SdlHost() override;
    bool headless() const override { return false; }
    int64_t now_ns() override { return clock_.now(); }
    void sleep_until(int64_t deadline_ns) override {
        clock_.sleep_until(std::min({deadline_ns, script_due(), pace_.wake_ns()}));
    }
    void spend_ns(int64_t ns) override { clock_.spend(ns); }
    int64_t spend_then_now_ns(int64_t ns) override { return clock_.spend_then_now(ns); }
    void open(const std::string& title) override;
    void present(const Frame& frame) override;
    bool wants_frame() override;
    bool next_event(HostEvent& ev) override;
    void queue_audio(const int16_t* samples, size_t count) override;
    uint64_t sound_pulled() { return ring_.sound_pulled(); }
    uint64_t sound_pushed() { return ring_.sound_pushed(); }
    size_t queued() { return ring_.queued(); }
    uint64_t dropouts() { return ring_.dropouts(); }

    bool set_mouse_captured(bool on) override;
    bool has_script() const override { return script_ != nullptr; }
    GifRecorder* gif_recorder() override { return &gif_; }
    // The display server went away: ends the run without touching it again.
    [[noreturn]] void display_lost();

private:
    SdlRealTime real_;
    // PLANOR_SCRIPT, played into the window as headless plays it; its steps
    // are due like the machine's own tasks, so an idle wait wakes for them.
    std::unique_ptr<ScriptPlayer> script_;
    PacedClock clock_{real_, machine_view()};
    GifRecorder gif_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    bool audio_tried_ = false;
    AudioRing ring_;
    std::string title_;
    Frame frame_;
    uint64_t shown_serial_ = 0;  // of frame_
    bool fullscreen_ = false;
    bool minimized_ = false;
    bool captured_ = false;
    bool break_pending_ = false;  // a terminal's Ctrl+C not handed out yet
    bool display_lost_ = false;
    ScaleMode scale_mode_ = ScaleMode::Sharp;
    int scale_ = 0;              // PLANOR_SCALE, 0 when unset
    int scale_told_ = -1;        // the lowered PLANOR_SCALE last reported
    DisplaySize asked_{};        // the size the host last gave the window
    bool user_sized_ = false;    // the user resized the window: keep that size
    SDL_Texture* sharp_ = nullptr;  // sharp scaling's whole-factor step
    // Software drawing: no renderer; the picture is scaled on the CPU and
    // only the window pixels that changed are drawn (soft_picture.h).
    bool soft_ = false;
    SoftPicture soft_picture_;
    std::vector<ColumnSpan> changed_;  // per frame row from present()'s first: the columns that changed
    DisplaySize soft_window_{};  // the window size soft_picture_ was laid out for
    DisplayPace pace_;           // pictures taken no faster than the display shows them
    int64_t last_pump_real_ = -PUMP_INTERVAL_NS;  // when the window's events were last looked at
    int64_t last_sdl_pump_real_ = 0;              // when SDL's pump last ran
    std::vector<HostEvent> pending_;
    size_t pending_pos_ = 0;
    int shot_number_ = 0;
    int recording_number_ = 0;

    void open_audio();
    SDL_AudioDeviceID open_audio_device();
    void tell_where_keys_go();
    DisplaySize desktop() const;
    DisplaySize window_size(int frame_w, int frame_h);
    void fit_window();
    SDL_Rect picture_rect() const;
    SDL_Texture* sharp_texture(int w, int h);
    void draw();
    void make_renderer();
    void soft_show(int first, int last, const ColumnSpan* changed = nullptr);
    int take_changed_rows(const Frame& f, int first, int last);
    DisplaySize output_size() const;
    void pump();
    void watch_display_socket();
    void translate(const SDL_Event& e, const SDL_Event* next, bool& used_next);
    void key_event(const SDL_KeyboardEvent& k, const SDL_Event* next, bool& used_next);
    void mouse_motion(const SDL_MouseMotionEvent& m);
    void push(const HostEvent& ev) { pending_.push_back(ev); }
    void toggle_fullscreen();
    void save_screenshot();
    void toggle_recording();
    std::filesystem::path free_name(const char* ext, int& number) const;
    int64_t script_due() const { return script_ ? script_->next_due_ns() : INT64_MAX; }
    MachineView machine_view();
    void play_script();
};

MachineView SdlHost::machine_view() {
    MachineView v = default_machine_view();
    // A picture the window did not take yet is due at the display's next turn.
    v.next_task_due = [this, due = v.next_task_due] { return std::min({due(), script_due(), pace_.wake_ns()}); };
    return v;
}

SdlHost::SdlHost() {
    g_sdl_host = this;
    script_ = script_from_environment();
    install_break_signal();
    fullscreen_ = flag_setting("PLANOR_FULLSCREEN", false);
    scale_mode_ = choice_setting("PLANOR_SCALE_MODE", {"sharp", "integer"}, 0) == 1 ? ScaleMode::Integer
                                                                                    : ScaleMode::Sharp;
    scale_ = int(int_setting("PLANOR_SCALE", 1, MAX_SCALE).value_or(0));
    real_.waited_quietly = [this] {
        const int64_t now = real_.now_ns();
        if (now - last_sdl_pump_real_ < PUMP_AT_LEAST_NS) last_pump_real_ = now;
    };
    real_.input_waiting = [this] {
        if (take_break_signal()) break_pending_ = true;
        return break_pending_ || pending_pos_ < pending_.size();
    };
}

SdlHost::~SdlHost() {
    if (gif_.recording() && !display_lost_) gif_.stop_and_say(clock_.now());
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    if (g_sdl_host == this) g_sdl_host = nullptr;
}

// Without a sound device the program runs silent (a recording through
// PLANOR_AUDIO_OUT still gets every sample): one line says so, and the sound
// system's own complaints stay off the terminal.
void SdlHost::open_audio() {
    {
        MutedStderr muted;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio_ = open_audio_device();
        if (!audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (audio_) SDL_PauseAudioDevice(audio_, 0);
    else host_say("no sound device: the program runs silent");
}

SDL_AudioDeviceID SdlHost::open_audio_device() {
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE_HZ;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = Uint16(AUDIO_DEVICE_SAMPLES);
    want.callback = audio_callback;
    want.userdata = &ring_;
    SDL_AudioSpec have{};
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's format
}

// The device is opened with the first sound that is not silence, so a
// program that never plays anything never touches the sound system.
void SdlHost::queue_audio(const int16_t* samples, size_t count) {
    if (display_lost_) return;
    if (!audio_) {
        if (audio_tried_ || std::all_of(samples, samples + count, [](int16_t v) { return v == 0; })) return;
        audio_tried_ = true;
        open_audio();
    }
    if (audio_) ring_.push(samples, count);
}

// With an X server, idle sleeps watch its socket.
void SdlHost::watch_display_socket() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return;
    using EventsQueued = int (*)(Display*, int);
    const auto queued = reinterpret_cast<EventsQueued>(x11_symbol("XEventsQueued"));
    if (!queued) return;
    Display* display = info.info.x11.display;
    real_.display_holds_events = [queued, display] { return queued(display, QueuedAlready) > 0; };
    real_.display_fd = ConnectionNumber(display);
}

// The usable part of the first display (the whole of it if SDL cannot tell).
DisplaySize SdlHost::desktop() const {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) return DisplaySize{r.w, r.h};
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) return DisplaySize{mode.w, mode.h};
    return display_size_for(DEFAULT_FRAME_W, DEFAULT_FRAME_H);
}

// The window for a frame; says when PLANOR_SCALE has to be lowered (again
// when a mode needs a different value).
DisplaySize SdlHost::window_size(int frame_w, int frame_h) {
    const DisplaySize desk = desktop();
    int used = 0;
    const DisplaySize size = window_size_for(frame_w, frame_h, desk, scale_mode_, scale_, &used);
    if (scale_ > 0 && used != scale_ && used != scale_told_) {
        scale_told_ = used;
        const DisplaySize d = display_size_for(frame_w, frame_h);
        host_say("PLANOR_SCALE=" + std::to_string(scale_) + " makes a " + std::to_string(d.w * scale_) + " x " +
                 std::to_string(d.h * scale_) + " window, larger than the " + std::to_string(desk.w) + " x " +
                 std::to_string(desk.h) + " desktop: using " +
                 (used > 0 ? std::to_string(used) : std::string("the desktop's size")));
    }
    return size;
}

void SdlHost::open(const std::string& title) {
    title_ = title;
    if (window_) {
        SDL_SetWindowTitle(window_, title.c_str());
        return;
    }
    asked_ = window_size(DEFAULT_FRAME_W, DEFAULT_FRAME_H);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, asked_.w, asked_.h,
                               flags);
    if (window_) {
        if (SDL_Surface* icon = load_window_icon(window_icon_path())) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
        make_renderer();
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) pace_.set_rate(mode.refresh_rate);
    }
    if (!renderer_ && !soft_) {
        host_say("cannot open a window: " + std::string(SDL_GetError()));
        std::exit(EXIT_NO_DISPLAY);
    }
    SDL_StartTextInput();
    watch_x_connection(SDL_GetCurrentVideoDriver());  // in case making the window set a handler of its own
    watch_display_socket();
    tell_where_keys_go();
    draw();
}

// Whether a renderer draws on the CPU: SDL's own software renderer, or GL
// whose driver is a software rasteriser.
bool software_renderer(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = get ? reinterpret_cast<const char*>(get(GL_RENDERER_NAME)) : nullptr;
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(name, soft)) return true;
    return false;
}

// A renderer for the window, unless it would draw on the CPU: then the
// window's own surface is drawn into instead (soft_), which lets a frame
// that changed a few rows cost a few rows.
void SdlHost::make_renderer() {
    // No vsync: presenting must never hold the machine's clock back.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_ || !software_renderer(renderer_)) return;
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    // The surface itself, not one more texture behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    soft_ = SDL_GetWindowSurface(window_) != nullptr;
    if (!soft_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
}

// The window's drawable size in pixels.
DisplaySize SdlHost::output_size() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    else if (window_) SDL_GetWindowSize(window_, &w, &h);
    return DisplaySize{w, h};
}

// Where the picture goes in the window's output (see window_fit.h).
SDL_Rect SdlHost::picture_rect() const {
    const PictureRect r = picture_rect_for(frame_.width, frame_.height, output_size(), scale_mode_);
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

// A new mode's size, unless the user chose the window's size.
void SdlHost::fit_window() {
    if (fullscreen_ || !window_ || user_sized_) return;
    const DisplaySize want = window_size(frame_.width, frame_.height);
    if (want.w == asked_.w && want.h == asked_.h) return;
    asked_ = want;
    SDL_SetWindowSize(window_, want.w, want.h);
    // A window that grew past the desktop's edge comes back to its middle.
    SDL_Rect desk{};
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    if (SDL_GetDisplayUsableBounds(0, &desk) == 0 &&
        (x < desk.x || y < desk.y || x + want.w > desk.x + desk.w || y + want.h > desk.y + desk.h))
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// The whole-factor step of sharp scaling, made again when its size changes;
// null if the renderer cannot draw into textures.
SDL_Texture* SdlHost::sharp_texture(int w, int h) {
    int tw = 0, th = 0;
    if (sharp_ && SDL_QueryTexture(sharp_, nullptr, nullptr, &tw, &th) == 0 && tw == w && th == h) return sharp_;
    if (sharp_) SDL_DestroyTexture(sharp_);
    sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (sharp_) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    return sharp_;
}

// Frame rows [first, last] (with changed, only those columns of each) into
// the window's surface, and the window area drawn shown; a new window size
// or frame size lays the picture out again and shows all of it.
void SdlHost::soft_show(int first, int last, const ColumnSpan* changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made again after a resize
    if (!surface || frame_.width <= 0) return;
    const DisplaySize win{surface->w, surface->h};
    const bool fresh = win.w != soft_window_.w || win.h != soft_window_.h || soft_picture_.width() != win.w;
    if (fresh) {
        const SDL_Rect r = picture_rect();
        soft_picture_.layout(win, PictureRect{r.x, r.y, r.w, r.h}, frame_.width, frame_.height, scale_mode_);
        soft_window_ = win;
        first = 0;
        last = frame_.height - 1;
        changed = nullptr;
    }
    // A surface of the picture's own pixel format is drawn into directly,
    // which saves copying every changed pixel once more.
    const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->pitch % sizeof(uint32_t) == 0;
    if (direct && fresh) SDL_FillRect(surface, nullptr, 0);  // the border
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    DrawnArea drawn;
    if (direct) {
        drawn = soft_picture_.draw_rows(frame_.rgb.data(), first, last,
                                        PixelTarget{static_cast<uint32_t*>(surface->pixels),
                                                    size_t(surface->pitch) / sizeof(uint32_t)},
                                        changed);
    } else {
        drawn = soft_picture_.draw_rows(frame_.rgb.data(), first, last, changed);
    }
    if (fresh) drawn = DrawnArea{0, win.h, 0, win.w};
    if (!direct && drawn.first < drawn.end) {
        const int w = drawn.right - drawn.left, bytes = surface->format->BytesPerPixel;
        SDL_ConvertPixels(w, drawn.end - drawn.first, SDL_PIXELFORMAT_RGB888,
                          soft_picture_.pixels() + size_t(drawn.first) * size_t(win.w) + size_t(drawn.left),
                          win.w * int(sizeof(uint32_t)), surface->format->format,
                          static_cast<uint8_t*>(surface->pixels) + size_t(drawn.first) * surface->pitch +
                              size_t(drawn.left) * size_t(bytes),
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (drawn.first >= drawn.end) return;
    const SDL_Rect shown{drawn.left, drawn.first, drawn.right - drawn.left, drawn.end - drawn.first};
    SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
}

// Takes frame rows [first, last] of f whose pixels differ from frame_'s into
// frame_, noting in changed_ the columns of each that differ; returns how
// many rows differ.
int SdlHost::take_changed_rows(const Frame& f, int first, int last) {
    const size_t pitch = size_t(f.width) * BYTES_PER_RGB;
    changed_.resize(size_t(last - first + 1));
    int rows = 0;
    for (int y = first; y <= last; ++y) {
        const uint8_t* now = &f.rgb[size_t(y) * pitch];
        uint8_t* shown = &frame_.rgb[size_t(y) * pitch];
        const ColumnSpan c = changed_columns(now, shown, f.width);
        changed_[size_t(y - first)] = c;
        if (c.empty()) continue;
        ++rows;
        std::memcpy(shown + size_t(c.from) * BYTES_PER_RGB, now + size_t(c.from) * BYTES_PER_RGB,
                    size_t(c.to - c.from + 1) * BYTES_PER_RGB);
    }
    return rows;
}

void SdlHost::draw() {
    if (display_lost_) return;
    if (soft_) {
        soft_window_ = {};  // lay out again: the window or the frame may be new
        soft_show(0, frame_.height - 1);
        return;
    }
    if (!renderer_) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    if (texture_) {
        const SDL_Rect dst = picture_rect();
        const Factors f = sharp_prescale(frame_.width, frame_.height, PictureRect{dst.x, dst.y, dst.w, dst.h});
        const int sw = frame_.width * f.x, sh = frame_.height * f.y;
        SDL_Texture* step = nullptr;
        if (scale_mode_ == ScaleMode::Sharp && (sw != dst.w || sh != dst.h)) step = sharp_texture(sw, sh);
        if (step && SDL_SetRenderTarget(renderer_, step) == 0) {
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);  // whole factors, nearest
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, step, nullptr, &dst);  // the rest, smooth
        } else {
            SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        }
    }
    SDL_RenderPresent(renderer_);
}

void SdlHost::present(const Frame& f) {
    const int64_t now = clock_.now();
    if (gif_.recording()) gif_.add(f, now);
    pace_.shown(now);
    if ((!renderer_ && !soft_) || f.width <= 0 || f.height <= 0 ||
        f.rgb.size() < size_t(f.width) * size_t(f.height) * BYTES_PER_RGB)
        return;
    // The machine hands over a frame only when its picture changed; only the
    // rows that changed go to the texture (a blinking cursor is a few rows).
    const bool resized = f.width != frame_.width || f.height != frame_.height;
    const size_t pitch = size_t(f.width) * BYTES_PER_RGB;
    int first = 0, last = f.height - 1;
    const bool follows = f.serial != 0 && f.serial == shown_serial_ + 1;
    shown_serial_ = f.serial;
    if (!resized && (texture_ || soft_)) {
        if (follows) {  // the machine says which rows can differ from the frame shown
            first = std::max(first, f.rows_from);
            last = std::min(last, f.rows_to);
        }
        if (first > last) return;
        // The indexes are not shown, but a recording starts from them: kept
        // whole even where the colours did not change.
        std::memcpy(&frame_.index[size_t(first) * f.width], &f.index[size_t(first) * f.width],
                    size_t(last - first + 1) * f.width);
        if (take_changed_rows(f, first, last) == 0) return;  // nothing the window shows differs
        if (soft_) {
            soft_show(first, last, changed_.data());
            return;
        }
        // The texture takes whole rows, from the first changed to the last.
        const int from = first;
        while (changed_[size_t(first - from)].empty()) ++first;
        while (changed_[size_t(last - from)].empty()) --last;
    } else {
        frame_ = f;
        fit_window();
        if (soft_) {
            draw();
            return;
        }
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, f.width,
                                     f.height);
        if (texture_) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    }
    if (!texture_) return;
    const SDL_Rect rows{0, first, f.width, last - first + 1};
    SDL_UpdateTexture(texture_, &rows, &frame_.rgb[first * pitch], int(pitch));
    draw();
}

// A minimized window shows nothing, unless it is being recorded; a recording
// keeps every picture, the window only as many as its display shows.
bool SdlHost::wants_frame() {
    if (!window_) return false;
    if (gif_.recording()) return true;
    return !minimized_ && pace_.takes(clock_.now());
}

void SdlHost::toggle_fullscreen() {
    if (!window_) return;
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen_ && frame_.width > 0) fit_window();
    draw();
}

bool SdlHost::set_mouse_captured(bool on) {
    if (!window_) return false;
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) return false;
    captured_ = on;
    return true;
}

// A file in PLANOR_SHOTS (or the current folder) named after the program
// with the first number not taken yet: modeshow-000.png, modeshow-001.gif.
std::filesystem::path SdlHost::free_name(const char* ext, int& number) const {
    const std::filesystem::path folder = shots_folder();
    const std::string base = title_.empty() ? "planor" : title_;
    constexpr int MAX_NUMBER = 1000;
    std::filesystem::path path;
    do {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-%03d.%s", number++, ext);
        path = folder / (base + suffix);
    } while (std::filesystem::exists(path) && number < MAX_NUMBER);
    return path;
}

// The raw frame as PNG, named as free_name() says.
void SdlHost::save_screenshot() {
    if (frame_.width <= 0) return;
    const std::filesystem::path path = free_name("png", shot_number_);
    if (write_png(path.string(), frame_))
        std::fprintf(stderr, "planor: screenshot %s\n", path.c_str());
    else
        std::fprintf(stderr, "planor: screenshot %s could not be written\n", path.c_str());
}

// F11: starts recording what the window shows into a GIF named like the
// screenshots, and stops it.
void SdlHost::toggle_recording() {
    if (gif_.recording()) {
        gif_.stop_and_say(clock_.now());
        return;
    }
    const std::filesystem::path path = free_name("gif", recording_number_);
    std::string error;
    if (gif_.start(path.string(), frame_, clock_.now(), gif_every_setting(), error))
        host_say("recording " + path.string() + " (F11 again stops it)");
    else
        host_say("recording " + path.string() + " could not be started: " + error);
}

void SdlHost::play_script() {
    if (!script_) return;
    script_->pump(clock_.now(), pending_pos_ < pending_.size(), [this](const HostEvent& e) { push(e); });
}

bool SdlHost::next_event(HostEvent& ev) {
    if (pending_pos_ >= pending_.size()) {
        pending_.clear();
        pending_pos_ = 0;
        // Asked for in a poll, which has just read the clock in its spend.
        int64_t real = 0;
        if (!clock_.take_spend_read(real)) real = real_.now_ns();
        if (real - last_pump_real_ >= PUMP_INTERVAL_NS) pump();
        if (take_break_signal()) break_pending_ = true;
        if (break_pending_) {
            break_pending_ = false;
            HostEvent b;
            b.type = HostEvent::Type::Break;
            push(b);
        }
    }
    play_script();
    if (pending_pos_ >= pending_.size()) return false;
    ev = pending_[pending_pos_++];
    clock_.note_activity();
    return true;
}

void SdlHost::pump() {
    last_pump_real_ = last_sdl_pump_real_ = real_.now_ns();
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
        case SDL_WINDOWEVENT_RESIZED:
            // Our own SDL_SetWindowSize reports back too; any other size is the user's.
            if (e.window.data1 != asked_.w || e.window.data2 != asked_.h) user_sized_ = !fullscreen_;
            draw();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: draw(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (captured_) set_mouse_captured(false);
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
    if (sc == SDL_SCANCODE_F11) {
        if (down && !k.repeat) toggle_recording();
        return;
    }
    if (sc == SDL_SCANCODE_F10 && (mod & KMOD_CTRL)) {
        if (down && !k.repeat) set_mouse_captured(!captured_);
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
    if ((!renderer_ && !soft_) || frame_.width <= 0) return;
    // Window pixels to frame pixels through the picture's rectangle.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const DisplaySize out = output_size();
    const int ow = out.w, oh = out.h;
    const double px = ww > 0 ? double(m.x) * ow / ww : m.x;
    const double py = wh > 0 ? double(m.y) * oh / wh : m.y;
    const SDL_Rect r = picture_rect();
    if (r.w <= 0 || r.h <= 0) return;
    ev.type = HostEvent::Type::MouseMove;
    ev.x = std::clamp((px - r.x) * frame_.width / r.w, 0.0, double(frame_.width - 1));
    ev.y = std::clamp((py - r.y) * frame_.height / r.h, 0.0, double(frame_.height - 1));
    push(ev);
}
void SdlHost::display_lost() {
    display_lost_ = true;  // no drawing and no sound device from here on
    host_say("the display went away");
    audio_stop_recording();
    if (gif_.recording()) gif_.stop_and_say(clock_.now());
    std::fflush(stdout);
    std::fflush(stderr);
    // Not exit(): its handlers would tear the window down on the dead
    // connection, which crashes or never returns.
    _exit(EXIT_NO_DISPLAY);
}

// From the window's opening the keys go to it: a person at the terminal,
// where the program's prompts and "press a key" texts also appear, is told.
void SdlHost::tell_where_keys_go() {
    if (!isatty(STDIN_FILENO)) return;
    host_say("the keys go to the " + title_ + " window now; keys typed here are not read");
}

// Xlib calls this when the connection to the X server breaks; it must not
// return into Xlib, which would end the process through exit().
extern "C" int on_x_io_error(void*) {
    if (g_sdl_host) g_sdl_host->display_lost();
    host_say("the display went away");
    std::fflush(stdout);
    _exit(EXIT_NO_DISPLAY);
}

// With SDL's X11 driver, takes over the X library's handler for a broken
// connection.
void watch_x_connection(const char* driver) {
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    using IoHandler = int (*)(void*);
    using SetIoHandler = IoHandler (*)(IoHandler);
    if (auto set = reinterpret_cast<SetIoHandler>(x11_symbol("XSetIOErrorHandler"))) set(on_x_io_error);
}

}  // namespace

uint64_t sdl_audio_sound_pulled() { return g_sdl_host ? g_sdl_host->sound_pulled() : 0; }
uint64_t sdl_audio_sound_queued() { return g_sdl_host ? g_sdl_host->sound_pushed() : 0; }
size_t sdl_audio_queue_samples() { return g_sdl_host ? g_sdl_host->queued() : 0; }
uint64_t sdl_audio_dropouts() { return g_sdl_host ? g_sdl_host->dropouts() : 0; }

namespace {
// An X server may refuse a connection for a moment after the same process
// closed its last one (a window host made again, as the tests and the
// benchmarks do): with a display named, a failed start is tried again.
bool init_video(bool display_named) {
    constexpr int TRIES = 3;
    constexpr Uint32 PAUSE_MS = 50;
    for (int i = 1;; ++i) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        if (!display_named || i == TRIES) return false;
        SDL_Delay(PAUSE_MS);
    }
}
}  // namespace

std::unique_ptr<Host> make_sdl_host(std::string* why, bool visible_only) {
    // Ctrl+C at the terminal is ours (it becomes Break), not a quit request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels
    // An X display and no Wayland one: only X is worth trying (the other
    // drivers would print their own complaints). SDL_VIDEODRIVER still wins.
    const std::string x_display = text_setting("DISPLAY");
    if (!x_display.empty() && text_setting("WAYLAND_DISPLAY").empty())
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
    if (!init_video(!x_display.empty())) {
        if (why) *why = (x_display.empty() ? "" : "DISPLAY=" + x_display + ": ") + SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (visible_only && invisible_driver(driver)) {
        if (why) *why = std::string("no display: SDL could start only its \"") + driver + "\" driver, which shows nothing";
        SDL_Quit();
        return nullptr;
    }
    watch_x_connection(driver);
    return std::make_unique<SdlHost>();
}

}  // namespace pc
