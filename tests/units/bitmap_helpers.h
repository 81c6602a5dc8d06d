// Helpers of the bitmap and GIF tests: PBMs built from a pixel function,
// an independent model of where a bitmap's pixels land on the screen, and
// file and fixture access.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "X_Const.h"
#include "platform/observe.h"

namespace bitmap_test {

using Bytes = std::vector<uint8_t>;

// Runs the test in a folder of its own (named after the test), removed
// again afterwards, so file tests never see each other's files.
class InScratchDir {
public:
    explicit InScratchDir(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path() /
               (prefix + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          old_(std::filesystem::current_path()) {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~InScratchDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    InScratchDir(const InScratchDir&) = delete;
    InScratchDir& operator=(const InScratchDir&) = delete;

private:
    std::filesystem::path dir_, old_;
};

// A PBM of w4 * 4 by h pixels with pixel (c, r) = f(c, r).
inline Bytes make_pbm(int w4, int h, const std::function<uint8_t(int, int)>& f) {
    Bytes b(2 + 4 * w4 * h);
    b[0] = uint8_t(w4);
    b[1] = uint8_t(h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < 4 * w4; ++c) b[2 + (c % 4) * w4 * h + r * w4 + c / 4] = f(c, r);
    return b;
}

inline uint8_t pbm_pixel(const Bytes& b, int c, int r) {
    const int w4 = b[0], h = b[1];
    return b[2 + (c % 4) * w4 * h + r * w4 + c / 4];
}

inline int floor_div4(int v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); }
inline int mod4(int v) { return ((v % 4) + 4) % 4; }

// Visible part of the screen: byte columns left..right, rows top..bottom.
struct Window {
    int left, right, top, bottom;
};
inline Window everywhere() { return {INT_MIN / 8, INT_MAX / 8, INT_MIN / 8, INT_MAX / 8}; }

// Checks every plane byte against the model: pixel (c, r) of the PBM at
// screen pixel (x + c, y + r) when it lies in the window (and is not 0 for a
// masked draw); everything else as before. Returns the rows drawn.
inline int expect_drawn(const std::vector<uint8_t>& before, const Bytes& pbm, int x, int y, bool masked,
                        Window w) {
    std::vector<uint8_t> want = before;
    const int width = 4 * pbm[0], height = pbm[1];
    int rows = 0;
    for (int r = 0; r < height; ++r) {
        const int sy = y + r;
        if (sy < w.top || sy > w.bottom) continue;
        bool any = false;
        for (int c = 0; c < width; ++c) {
            const int sx = x + c;
            const int col = floor_div4(sx);
            if (col < w.left || col > w.right) continue;
            any = true;
            const uint8_t v = pbm_pixel(pbm, c, r);
            if (masked && v == 0) continue;
            const uint16_t off = uint16_t(ScreenOfs + sy * BytesPerLine + col);
            want[size_t(off) * 4 + mod4(sx)] = v;
        }
        rows += any;
    }
    std::vector<uint8_t> now(before.size());
    for (uint32_t off = 0; off < 65536; ++off)
        for (int p = 0; p < 4; ++p) now[off * 4 + p] = pc::inspect::plane_byte(p, uint16_t(off));
    size_t bad = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == now[i]) continue;
        if (++bad <= 5)
            ADD_FAILURE() << "plane " << i % 4 << " offset " << i / 4 << ": got " << int(now[i]) << " want "
                          << int(want[i]);
    }
    EXPECT_EQ(bad, 0u);
    return rows;
}

inline Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline std::string fixture(const std::string& name) {
    return std::string(PLANOR_SOURCE_DIR) + "/tests/fixtures/" + name;
}

}  // namespace bitmap_test
