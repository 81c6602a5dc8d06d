// The window host's input translation, run on SDL's display-less video
// driver: SDL events in, HostEvents out.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gif_playback.h"
#include "platform/host/host_sdl.h"

using namespace pc;

namespace {
// Feeds hand-made SDL events into SDL's queue and checks the HostEvents that come back out of the
// host. Each test starts with a newly opened host on the dummy drivers, showing one 640 x 400
// frame, so window size and mouse scaling are known. The helpers queue key and text events, drain
// the host until it falls quiet, and pick out one kind of event. Nothing queued takes effect until
// the host is drained, so tests drain before they look at results. The window tests ask SDL itself
// for size and flags.
class HostSdlEvents : public ::testing::Test {
protected:
    std::unique_ptr<Host> host;
    void SetUp() override {
        // SDL chooses its drivers from these when it starts, so they must be set before the host
        // is made; the final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("PLANOR_SCALE", "1", 1);
        host = make_sdl_host();
        // Skipping here leaves SetUp at once and the test body does not run, but TearDown still
        // does, with a null host.
        if (!host) GTEST_SKIP() << "SDL cannot start its dummy video driver";
        host->open("eventtest");
        // A 640 x 400 frame fills the 640 x 480 window's 4:3 picture exactly.
        present_frame(640, 400, 0, 0);
        collect();  // drop what the window itself reported
    }
    void TearDown() override {
        host.reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("PLANOR_SCALE");
    }
    // Presents a width x height frame of one index and one RGB byte value.
    void present_frame(int width, int height, uint8_t index, uint8_t rgb) {
        Frame f;
        f.width = width;
        f.height = height;
        f.index.assign(size_t(width) * height, index);
        f.rgb.assign(size_t(width) * height * 3, rgb);
        host->present(f);
    }
    // Gathers events in arrival order until five rounds in a row bring none. Each event found
    // starts the count again, and even an empty result takes at least 10 ms.
    std::vector<HostEvent> collect() {
        std::vector<HostEvent> out;
        for (int quiet = 0; quiet < 5;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // past the pump interval
            HostEvent ev;
            bool any = false;
            while (host->next_event(ev)) {
                out.push_back(ev);
                any = true;
            }
            quiet = any ? 0 : quiet + 1;
        }
        return out;
    }
    // Pushing an event does not change SDL's own keyboard state, so held modifiers exist only in
    // the mod given here.
    static void key(Uint32 type, SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // Cuts longer text to the event's fixed array and always ends it with a zero.
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    static std::vector<HostEvent> of_type(const std::vector<HostEvent>& all, HostEvent::Type t) {
        std::vector<HostEvent> out;
        for (const HostEvent& e : all)
            if (e.type == t) out.push_back(e);
        return out;
    }
};
}  // namespace

// The character arrives as a single DOS code page byte, not as UTF-8: ä is two bytes in the SDL
// text but 0x84 in code page 437. The release carries no character.
TEST_F(HostSdlEvents, KeyDownCarriesTheCharacterOfTheTextThatFollowsIt) {
    key(SDL_KEYDOWN, SDL_SCANCODE_APOSTROPHE);  // the key a German layout types as ä
    text("ä");
    key(SDL_KEYUP, SDL_SCANCODE_APOSTROPHE);
    const auto keys = of_type(collect(), HostEvent::Type::Key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].scancode, 0x28);
    EXPECT_TRUE(keys[0].pressed);
    EXPECT_EQ(keys[0].ch, 0x84);
    EXPECT_FALSE(keys[1].pressed);
    EXPECT_EQ(keys[1].ch, 0);
}

// 0x4B is also the scan code of keypad 4, so only the extended flag tells the left arrow from it.
TEST_F(HostSdlEvents, ExtendedKeysAndKeysWithoutTextComeWithoutACharacter) {
    key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    key(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LCTRL);  // Ctrl+A types nothing: the BIOS translates it
    const auto keys = of_type(collect(), HostEvent::Type::Key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].scancode, 0x4B);
    EXPECT_TRUE(keys[0].extended);
    EXPECT_EQ(keys[0].ch, 0);
    EXPECT_EQ(keys[1].scancode, 0x1E);
    EXPECT_FALSE(keys[1].extended);
    EXPECT_EQ(keys[1].ch, 0);
}

// One SDL text event holding two characters must give two Text events, in order: é as 0x82 and ½
// as 0xAB.
TEST_F(HostSdlEvents, TextWithoutAKeyBecomesTextEvents) {
    text("é½");
    const auto t = of_type(collect(), HostEvent::Type::Text);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].ch, 0x82);
    EXPECT_EQ(t[1].ch, 0xAB);
}

// The releases must be swallowed too: a release whose press was held back would fail this test.
TEST_F(HostSdlEvents, HostKeysDoNotReachTheMachine) {
    key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);  // full screen toggle
    key(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
    key(SDL_KEYDOWN, SDL_SCANCODE_F10, KMOD_LCTRL);  // mouse capture toggle
    key(SDL_KEYUP, SDL_SCANCODE_F10, KMOD_LCTRL);
    EXPECT_TRUE(of_type(collect(), HostEvent::Type::Key).empty());
}

TEST_F(HostSdlEvents, CtrlPauseIsBreakAndClosingIsQuit) {
    key(SDL_KEYDOWN, SDL_SCANCODE_PAUSE, KMOD_LCTRL);
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    const auto all = collect();
    EXPECT_EQ(of_type(all, HostEvent::Type::Break).size(), 1u);
    EXPECT_EQ(of_type(all, HostEvent::Type::Quit).size(), 1u);
    EXPECT_TRUE(of_type(all, HostEvent::Type::Key).empty());
}

// The picture's 400 lines are stretched over 480 window rows, so y shrinks by 400/480: 240 becomes
// 200 and 479 about 399.2, while x is unchanged. Both moves must arrive separately.
TEST_F(HostSdlEvents, MouseOverTheWindowReportsFramePixelsAndButtons) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 320;
    m.motion.y = 240;  // the window's centre: the 640 x 400 frame's centre
    SDL_PushEvent(&m);
    // SDL_PushEvent copies the event, so the same variable can be changed and pushed again.
    m.motion.x = 639;
    m.motion.y = 479;
    SDL_PushEvent(&m);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&b);
    const auto all = collect();
    const auto moves = of_type(all, HostEvent::Type::MouseMove);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_DOUBLE_EQ(moves[0].x, 320.0);
    EXPECT_DOUBLE_EQ(moves[0].y, 200.0);
    EXPECT_NEAR(moves[1].x, 639.0, 1.0);
    EXPECT_NEAR(moves[1].y, 399.0, 1.0);
    const auto buttons = of_type(all, HostEvent::Type::MouseButton);
    ASSERT_EQ(buttons.size(), 1u);
    // The host numbers the right button 1, unlike SDL's own constant, which is 3.
    EXPECT_EQ(buttons[0].button, 1);
    EXPECT_TRUE(buttons[0].pressed);
}

// Only the lower bound of the 30 ms wait is checked, since a busy computer may wake the test late.
TEST_F(HostSdlEvents, ClockSleepsUntilTheDeadline) {
    const int64_t t0 = host->now_ns();
    host->sleep_until(t0 + 30000000);
    EXPECT_GE(host->now_ns(), t0 + 30000000);
}

TEST_F(HostSdlEvents, ScreenshotKeySavesTheRawFrameAndIsNotAKey) {
    // A folder of this run's own: parallel runs must not see each other's shots.
    std::string tmpl = (std::filesystem::temp_directory_path() / "planor_shots_XXXXXX").string();
    // mkdtemp writes the finished name over the X's, so it needs the string's own writable buffer.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    // The host is already open here, so the test passes only if the folder is looked up after
    // that; it stays set until the keys have been drained.
    setenv("PLANOR_SHOTS", dir.c_str(), 1);
    key(SDL_KEYDOWN, SDL_SCANCODE_F12);
    key(SDL_KEYUP, SDL_SCANCODE_F12);
    key(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN);
    EXPECT_TRUE(of_type(collect(), HostEvent::Type::Key).empty());
    unsetenv("PLANOR_SHOTS");
    // Two shots, numbered; a PNG's width and height sit at bytes 16..23.
    for (const char* name : {"eventtest-000.png", "eventtest-001.png"}) {
        const auto p = dir / name;
        ASSERT_TRUE(std::filesystem::exists(p)) << p;
        std::FILE* f = std::fopen(p.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        unsigned char h[24] = {};
        ASSERT_EQ(std::fread(h, 1, sizeof h, f), sizeof h);
        std::fclose(f);
        // PNG stores numbers high byte first: 640 is 00 00 02 80, or 2 * 256 + 128. The height
        // must be the frame's 400, not the window's 480.
        EXPECT_EQ((h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19], 640);
        EXPECT_EQ((h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23], 400);
    }
    std::filesystem::remove_all(dir);
}

// F11 starts a recording named like the screenshots and F11 again ends it;
// the frames shown between are its images, and neither press is a key.
TEST_F(HostSdlEvents, RecordingKeyRecordsTheFramesShownAndIsNotAKey) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "planor_gifs_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    setenv("PLANOR_SHOTS", dir.c_str(), 1);
    std::fclose(std::fopen((dir / "eventtest-000.gif").c_str(), "w"));  // taken: the next number is used
    key(SDL_KEYDOWN, SDL_SCANCODE_F11);
    key(SDL_KEYUP, SDL_SCANCODE_F11);
    auto events = collect();
    present_frame(640, 400, 1, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    key(SDL_KEYDOWN, SDL_SCANCODE_F11);
    events = collect();
    EXPECT_TRUE(of_type(events, HostEvent::Type::Key).empty());
    unsetenv("PLANOR_SHOTS");
    const testgif::Played gif = testgif::play_gif((dir / "eventtest-001.gif").string());
    ASSERT_EQ(gif.rgb.size(), 2u);
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 400);
    EXPECT_EQ(gif.rgb[0], std::vector<uint8_t>(640 * 400 * 3, 0));
    EXPECT_EQ(gif.rgb[1], std::vector<uint8_t>(640 * 400 * 3, 200));
    // The second picture stood 100 ms of real time (the machine's clock may
    // trail real time by up to 20 ms).
    EXPECT_GE(gif.delays_cs[1], 8);
    std::filesystem::remove_all(dir);
}

TEST_F(HostSdlEvents, WindowTakesTheFramesFourByThreeShapeTimesTheScale) {
    SDL_Window* w = nullptr;
    // Finds the host's window by trying SDL's window ids; an unused id gives null and the search
    // goes on.
    for (Uint32 id = 0; id < 16 && !w; ++id) w = SDL_GetWindowFromID(id);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "eventtest");
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    EXPECT_EQ(ww, 640);
    EXPECT_EQ(wh, 480);
    // The width is kept and the height follows from 4:3: 320 * 3 / 4 = 240, not the frame's 200.
    present_frame(320, 200, 1, 9);
    SDL_GetWindowSize(w, &ww, &wh);
    EXPECT_EQ(ww, 320);
    EXPECT_EQ(wh, 240);
}

// Without the user's resize, this 320 x 200 frame would shrink the window to 320 x 240, as the
// test before shows.
TEST_F(HostSdlEvents, AWindowTheUserResizedKeepsItsSizeWhenTheModeChanges) {
    SDL_Window* w = nullptr;
    for (Uint32 id = 0; id < 16 && !w; ++id) w = SDL_GetWindowFromID(id);
    ASSERT_NE(w, nullptr);
    // The user drags the window to 900 x 700; the window system reports it.
    SDL_SetWindowSize(w, 900, 700);
    SDL_Event r{};
    r.type = SDL_WINDOWEVENT;
    r.window.event = SDL_WINDOWEVENT_RESIZED;
    r.window.windowID = SDL_GetWindowID(w);
    r.window.data1 = 900;
    r.window.data2 = 700;
    SDL_PushEvent(&r);
    // Lets the host see the resize event before the frame with the new mode arrives.
    collect();
    present_frame(320, 200, 1, 9);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    EXPECT_EQ(ww, 900);
    EXPECT_EQ(wh, 700);
}

TEST_F(HostSdlEvents, AltEnterTogglesFullScreen) {
    SDL_Window* w = nullptr;
    for (Uint32 id = 0; id < 16 && !w; ++id) w = SDL_GetWindowFromID(id);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
    key(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
    collect();
    // This SDL flag has more than one bit, so the whole mask is compared; a plain truth test would
    // pass with just one of them set.
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
    // The right Alt key must work as well as the left one.
    key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_RALT);
    collect();
    EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

