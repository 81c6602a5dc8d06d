// Text drawing speed on the emulated card: a screen of 8x8 text through
// OutText, beside a plain baseline that expands the same glyph rows into a
// linear byte-per-pixel buffer. The benchmark times its baseline in the same
// process and reports the ratio as the counter "x_baseline" (1.0 = as fast as
// the linear expansion).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "Planor.h"
#include "X_Const.h"
#include "X_Text.h"
#include "bench_ratio.h"
#include "platform/observe.h"
#include "platform/pc.h"

namespace {

constexpr Word MODE_320X200 = 0;
constexpr Word SCREEN_W = 320;
constexpr int GLYPH = 8;
constexpr int COLUMNS = SCREEN_W / GLYPH;  // 40 characters a line
constexpr int LINES = 25;

std::string line_text() {
    std::string s;
    for (int i = 0; i < COLUMNS; ++i) s += char('A' + i % 26);
    return s;
}

void fresh_mode() {
    pc::inspect::reset_machine();
    x_set_mode(MODE_320X200, SCREEN_W);
    InitFonts();
}

// The same glyph rows drawn the plain way: bit 7 leftmost into a byte per pixel.
void linear_text(std::vector<uint8_t>& out, const uint8_t* font, const std::string& s,
                 uint8_t color) {
    for (int line = 0; line < LINES; ++line)
        for (int i = 0; i < COLUMNS; ++i) {
            const uint8_t* rows = font + uint8_t(s[i]) * GLYPH;
            for (int r = 0; r < GLYPH; ++r) {
                uint8_t* p = &out[size_t((line * GLYPH + r) * SCREEN_W + i * GLYPH)];
                for (int b = 0; b < GLYPH; ++b)
                    if (rows[r] & (0x80 >> b)) p[b] = color;
            }
        }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
}

void BM_OutText_Screen8x8(benchmark::State& state) {
    fresh_mode();
    const std::string s = line_text();
    pc::Regs r;
    r.ax = 0x1130;
    r.set_bh(0x03);
    pc::intr(0x10, r);
    uint8_t* font = pc::real_memory() + pc::linear(r.es, r.bp);
    // A build without the character sets has blank ROM tables, which would
    // time only the empty-row test: give the glyphs a fixed pattern instead.
    constexpr int TABLE_BYTES = 128 * GLYPH;
    bool blank = true;
    for (int i = 0; i < TABLE_BYTES; ++i) blank = blank && font[i] == 0;
    if (blank) {
        for (int i = 0; i < TABLE_BYTES; ++i) font[i] = uint8_t(i % GLYPH == 0 ? 0 : i * 37);
        state.SetLabel("patterned glyphs");
    }
    std::vector<uint8_t> linear(size_t(SCREEN_W) * LINES * GLYPH);

    uint8_t c = 0, base_c = 0;
    const int64_t n = bench::run_against(
        state,
        [&] {
            ++c;
            for (int line = 0; line < LINES; ++line) OutText(0, int16_t(line * GLYPH), c, s);
        },
        [&] { linear_text(linear, font, s, base_c++); });
    state.SetItemsProcessed(int64_t(n) * COLUMNS * LINES);  // characters
}
BENCHMARK(BM_OutText_Screen8x8);

}  // namespace
