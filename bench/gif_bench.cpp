// GIF decoding against the reference decoder on real pictures: a set of
// GIFs of different sizes and colour counts, made in the setup by outside
// encoders (ImageMagick, and netpbm for a GIF87a), decoded
//   - straight into Mode X video memory (writer 3, the converter's path),
//   - through the program's pixel procedure (writer 200, pixel by pixel),
//   - through the program's row procedure (writer 200 with GifRowProc),
// each beside the reference decoder reading the same file into memory in the
// same run; the counter x_baseline is ours / theirs (0.5 = twice as fast).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Planor.h"
#include "X_Const.h"
#include "X_Gif.h"
#include "bench_host.h"
#include "gif_reference.h"
#include "bench_ratio.h"
#include "platform/observe.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t NO_PALETTE = 1;
constexpr Word MODE_320X200 = 0;

struct GifSample {
    const char* name;
    const char* command;  // writes $OUT
};

// Plasma pictures look like photographs to a GIF encoder: smooth areas and noise.
const GifSample SAMPLES[] = {
    {"plasma320x200_256", "convert -size 320x200 -seed 1 plasma:fractal -colors 256 \"$OUT\""},
    {"plasma640x480_256", "convert -size 640x480 -seed 2 plasma:fractal -colors 256 \"$OUT\""},
    {"plasma640x480_16", "convert -size 640x480 -seed 3 plasma:fractal -colors 16 \"$OUT\""},
    {"interlaced640x400_64", "convert -size 640x400 -seed 4 plasma:fractal -colors 64 -interlace GIF \"$OUT\""},
    {"gradient320x240_8", "convert -size 320x240 gradient:navy-gold -colors 8 \"$OUT\""},
    {"netpbm87a_360x240_128",
     "convert -size 360x240 -seed 6 plasma:fractal -colors 128 ppm:- | ppmtogif > \"$OUT\" 2>/dev/null"},
};

// The file of one sample picture, made on first use (empty if the encoders are missing).
const Bytes& gif_file(const GifSample& sample) {
    static std::map<std::string, Bytes> files;
    auto it = files.find(sample.name);
    if (it != files.end()) return it->second;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("planor_gif_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / (std::string(sample.name) + ".gif");
    const std::string cmd = "OUT='" + path.string() + "'; " + sample.command;
    Bytes bytes;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::remove_all(dir);
    return files[sample.name] = bytes;
}

enum class Path { ModeX, PixelProc, RowProc };


void BM_Gif(benchmark::State& state, const GifSample* sample, Path path) {
    const Bytes& file = gif_file(*sample);
    if (file.empty()) {
        state.SkipWithError("the picture could not be made (ImageMagick and netpbm are needed)");
        return;
    }
    bench::Image theirs;
    bench::reference_decode(file, theirs);
    bench::use_waiting_host();
    pc::inspect::reset_machine();
    // A virtual screen as wide as the picture, so every row has its own line.
    x_set_mode(MODE_320X200, Word(std::max(320, theirs.width)));
    Bytes ours(theirs.pixels.size());
    const int w = theirs.width;
    GifPixelProc = [&](uint16_t x, uint16_t y, uint8_t c) { ours[size_t(y) * w + x] = c; };
    GifRowProc = nullptr;
    if (path == Path::RowProc)
        GifRowProc = [&](uint16_t x, uint16_t y, const uint8_t* px, size_t n) {
            std::memcpy(&ours[size_t(y) * w + x], px, n);
        };
    const uint8_t writer = path == Path::ModeX ? GIF_WRITER_MODEX : GIF_WRITER_PROC;
    const int64_t n = bench::run_against(
        state, [&] { benchmark::DoNotOptimize(LoadGIFImage(file, 0, 0, writer, NO_PALETTE, 0, 0)); },
        [&] { bench::reference_decode(file, theirs); });
    GifRowProc = nullptr;
    if (path != Path::ModeX && ours != theirs.pixels) state.SkipWithError("the two decoders disagree");
    state.SetItemsProcessed(n * int64_t(theirs.pixels.size()));
    state.counters["gif_bytes"] = double(file.size());
}

const int registered = [] {
    for (const GifSample& s : SAMPLES) {
        const std::string name = s.name;
        benchmark::RegisterBenchmark(("BM_GifModeX/" + name).c_str(), BM_Gif, &s, Path::ModeX)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_GifPixelProc/" + name).c_str(), BM_Gif, &s, Path::PixelProc)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_GifRowProc/" + name).c_str(), BM_Gif, &s, Path::RowProc)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

}  // namespace
