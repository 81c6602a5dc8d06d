// The editor's two hot screen paths on the emulated card, host time per
// call: a full DrawZoom at zoom 3 in mode 8 (360 x 480: 90 x 120 cells,
// grid and border), and one sideways scroll step at zoom 4 in mode 0 (the
// latch copy of the window and one repainted column). Each beside a plain
// baseline that writes the same pixels into a linear buffer (memset per
// cell row, memmove of the window); the counter "x_baseline" is the ratio,
// "machine_us" the machine time one call costs (video-memory and port
// cycles), which paces the window.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PicFiles.h"
#include "TaviShell.h"
#include "TaviState.h"
#include "X_Gif.h"
#include "X_Mouse.h"
#include "ZoomView.h"
#include "bench_ratio.h"
#ifdef PLANOR_BENCH_GIFLIB
#include "gif_reference.h"
#endif
#include "platform/observe.h"
#include "platform/host/host_headless.h"
#include "platform/host/script.h"
#include "platform/pc.h"

namespace {

constexpr Byte MODE_360X480 = 8;
constexpr Byte MODE_320X200 = 0;
constexpr int LINEAR_W = 416;  // the editor's virtual width
constexpr int LINEAR_H = 480;

std::vector<uint8_t>& linear() {
    static std::vector<uint8_t> b(size_t(LINEAR_W) * LINEAR_H);
    return b;
}

// A headless host whose script only waits, so the key polls of the scroll
// steps never find the input exhausted however long the run.
void waiting_host() {
    std::string error;
    auto script = pc::ScriptPlayer::parse("wait 100000000\n", "bench", error);
    pc::set_host(std::make_unique<pc::HeadlessHost>(std::move(script)));
}

// A fresh machine with the editor's main screen in the mode and a picture
// that differs in every pixel of the store.
void open_editor(Byte mode, Byte zoom) {
    waiting_host();
    pc::inspect::reset_machine();
    MyMouseDone();
    OpenEditor(mode, "");
    for (int x = 0; x < ED_SIDE; ++x)
        for (int y = 0; y < ED_SIDE; ++y) EdPixel(x, y) = uint8_t((x * 7 + y * 13) % 250 + 1);
    EdBitmap[0] = 200;
    EdBitmap[1] = 200;
    Zoom = zoom;
    ScrollX = ScrollY = 10;
    DrawZoom();
}

// The baseline of DrawZoom: every cell's Z - 1 rows of Z - 1 bytes and the
// grid lines, written with memset into a linear screen.
void plain_zoom(int z) {
    uint8_t* s = linear().data();
    const int cols = ZoomW / z, rows = ZoomH / z;
    std::memset(s, 0, size_t(ZoomW) * ZoomH);
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < cols; ++cx)
            for (int r = 0; r < z - 1; ++r)
                std::memset(s + size_t(cy * z + r) * LINEAR_W + size_t(cx * z), EdPixel(cx, cy), size_t(z - 1));
    for (int i = 0; i < rows; ++i) std::memset(s + size_t(z * (i + 1) - 1) * LINEAR_W, 1, size_t(ZoomW));
    benchmark::DoNotOptimize(s);
    benchmark::ClobberMemory();
}

// Machine time of one call of f, in microseconds.
template <typename F>
double machine_us(F f) {
    const int64_t t0 = pc::now_ns();
    f();
    return double(pc::now_ns() - t0) / 1000.0;
}

void BM_DrawZoom_Zoom3_Mode8(benchmark::State& state) {
    open_editor(MODE_360X480, 3);
    state.counters["machine_us"] = machine_us([] { DrawZoom(); });
    bench::run_against(state, [] { DrawZoom(); }, [] { plain_zoom(3); });
    state.counters["cells"] = double((ZoomW / 3) * (ZoomH / 3));
    CloseEditor();
}
BENCHMARK(BM_DrawZoom_Zoom3_Mode8)->Unit(benchmark::kMicrosecond);

void BM_ScrollStep_Zoom4_Mode0(benchmark::State& state) {
    open_editor(MODE_320X200, 4);
    state.counters["machine_us"] = machine_us([] { ScrollStep(1, 0); });
    int dir = -1;
    bench::run_against(
        state,
        [&] {
            ScrollStep(dir, 0);
            dir = -dir;  // right, left, right, ...: never at a limit
        },
        [] {
            uint8_t* s = linear().data();
            for (int y = 0; y < ZoomH; ++y)
                std::memmove(s + size_t(y) * LINEAR_W, s + size_t(y) * LINEAR_W + 4, size_t(ZoomW - 5));
            for (int y = 0; y < ZoomH; ++y) std::memset(s + size_t(y) * LINEAR_W + ZoomW - 5, 3, 3);
            benchmark::DoNotOptimize(s);
            benchmark::ClobberMemory();
        });
    CloseEditor();
}
BENCHMARK(BM_ScrollStep_Zoom4_Mode0)->Unit(benchmark::kMicrosecond);

#ifdef PLANOR_BENCH_GIFLIB
// The editor's GIF load decodes through its own procedures into WorkA (with
// the line counter on screen): pixel by pixel (GifPixel) and a piece of a row
// at a time (GifRow, what the L command uses), each against giflib decoding
// the same 250 x 250 picture of 256 colours.
const bench::Bytes& editor_gif() {
    static const bench::Bytes file = [] {
        const std::string path = "/tmp/planor_tavi_bench_" + std::to_string(::getpid()) + ".gif";
        const std::string cmd = "convert -size 250x250 -seed 7 plasma:fractal -colors 256 '" + path + "'";
        bench::Bytes bytes;
        if (std::system(cmd.c_str()) == 0) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::remove(path.c_str());
        return bytes;
    }();
    return file;
}

void editor_gif_load(benchmark::State& state, bool rows) {
    const bench::Bytes& file = editor_gif();
    if (file.empty()) {
        state.SkipWithError("the picture could not be made (ImageMagick is needed)");
        return;
    }
    constexpr uint8_t WRITER_PROC = 200, PALETTE_KEEP = 1;
    open_editor(MODE_320X200, 1);
    GifPixelProc = GifPixel;
    GifRowProc = nullptr;
    if (rows) GifRowProc = GifRow;
    bench::Image theirs;
    bench::run_against(
        state, [&] { benchmark::DoNotOptimize(LoadGIFImage(file, 0, 0, WRITER_PROC, PALETTE_KEEP, 0, 0)); },
        [&] { bench::reference_decode(file, theirs); });
    GifRowProc = nullptr;
    CloseEditor();
}
void BM_EditorGifPixelProc(benchmark::State& state) { editor_gif_load(state, false); }
void BM_EditorGifRowProc(benchmark::State& state) { editor_gif_load(state, true); }
BENCHMARK(BM_EditorGifPixelProc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorGifRowProc)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
