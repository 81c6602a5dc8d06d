// The Soft filter's progress bar in a real window: the frames the window
// host is handed while Soft runs on the largest working area must show the
// bar growing, not only its end. Needs a display and takes wall time, so it
// is run by hand:
//   xvfb-run -a build/tests/test_manual --gtest_filter='TaviSoftWindow*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "MainScreen.h"
#include "PalFile.h"
#include "Planor.h"
#include "SoftDialog.h"
#include "TaviScreen.h"
#include "TaviShell.h"
#include "TaviState.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "platform/dos/runtime.h"
#include "platform/host/host_sdl.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "window_machine.h"

namespace {

// Forwards to the window host and measures, in every frame it is handed,
// the progress bar: Gray5 pixels of column 10 below the zoom window.
class WatchingHost : public pc::Host {
public:
    explicit WatchingHost(std::unique_ptr<pc::Host> inner) : inner_(std::move(inner)) {}
    bool headless() const override { return inner_->headless(); }
    int64_t now_ns() override { return inner_->now_ns(); }
    void sleep_until(int64_t d) override { inner_->sleep_until(d); }
    void spend_ns(int64_t ns) override { inner_->spend_ns(ns); }
    void open(const std::string& t) override { inner_->open(t); }
    void present(const pc::Frame& f) override {
        int bar = 0;
        for (int y = ZoomH + 1; y < f.height; ++y) bar += f.index[size_t(y) * f.width + 10] == Gray5;
        bars.push_back(bar);
        inner_->present(f);
    }
    bool wants_frame() override { return inner_->wants_frame(); }
    bool next_event(pc::HostEvent& ev) override { return inner_->next_event(ev); }
    void queue_audio(const int16_t* s, size_t n) override { inner_->queue_audio(s, n); }
    std::vector<int> bars;

private:
    std::unique_ptr<pc::Host> inner_;
};

TEST(TaviSoftWindow, TheProgressBarGrowsInThePresentedFrames) {
    auto sdl = pc::make_sdl_host();
    if (!sdl) GTEST_SKIP() << "no display";
    auto watching = std::make_unique<WatchingHost>(std::move(sdl));
    WatchingHost* host = watching.get();
    windowtest::start_in_window(std::move(watching));
    x_set_mode(0, EDITOR_SCREEN_WIDTH);
    InitFonts();
    EdBitmap.assign(ED_BYTES, 0);
    WorkA.assign(WORK_BYTES, 0);
    WorkB.assign(WORK_BYTES, 0);
    EdBitmap[0] = ED_MAX_WIDTH;
    EdBitmap[1] = ED_MAX_HEIGHT;
    for (int x = 0; x < ED_MAX_WIDTH; ++x)
        for (int y = 0; y < ED_MAX_HEIGHT; ++y) EdPixel(x, y) = uint8_t((x / 8 + y / 6) * 9);
    DefaultPal(EdPalette);
    ZoomW = Word(GetMaxX * 3 / 4 + 1);
    ZoomH = Word(GetMaxY * 3 / 4 + 1);
    MyMouseInit();
    BuildScreen();
    PushKeys(std::string(10, '+') + "\r");  // base 0.5: the widest kernel
    const auto t0 = std::chrono::steady_clock::now();
    host->bars.clear();
    SoftDialog();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<int> growing;
    for (int b : host->bars)
        if (b > 1 && b < GetMaxY - ZoomH - 3 && (growing.empty() || b > growing.back())) growing.push_back(b);
    std::printf("Soft at base 0.5 on 252 x 251 in the window: %.2f s, %zu frames presented, bar lengths:",
                seconds, host->bars.size());
    for (int b : growing) std::printf(" %d", b);
    std::printf("\n");
    EXPECT_GE(growing.size(), 3u);
    MyMouseDone();
    windowtest::back_to_headless();
}

}  // namespace
