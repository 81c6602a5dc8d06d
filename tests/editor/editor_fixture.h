// Shared helpers of the editor module tests: a fresh machine with the
// editor's buffers allocated and a working area of a chosen size, and
// pictures drawn into EdBitmap from rows of characters.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TaviState.h"
#include "platform/dos/runtime.h"
#include "platform/observe.h"

namespace editor_test {

// Sets the working size and clears the whole virtual bitmap.
inline void new_picture(int w, int h) {
    EdBitmap.assign(ED_BYTES, 0);
    WorkA.assign(WORK_BYTES, 0);
    WorkB.assign(WORK_BYTES, 0);
    EdBitmap[0] = uint8_t(w);
    EdBitmap[1] = uint8_t(h);
}

// Draws rows of characters at (0, 0): '.' is colour 0, a digit or letter is
// its value in base 36 ('1' = 1, 'a' = 10).
inline void draw(const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            EdPixel(int(x), int(y)) = c == '.' ? 0 : uint8_t(std::stoi(std::string(1, c), nullptr, 36));
        }
}

// The picture's top-left w x h pixels as rows of characters, as draw() reads them.
inline std::vector<std::string> picture(int w, int h) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string r;
        for (int x = 0; x < w; ++x) {
            const uint8_t c = EdPixel(x, y);
            r += c == 0 ? '.' : c < 36 ? digits[c] : '#';
        }
        rows.push_back(r);
    }
    return rows;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::inspect::reset_machine();
        pc::set_heap_budget(pc::HEAP_BUDGET_BYTES);
        CurColor = 0;
        new_picture(40, 25);
    }
};

}  // namespace editor_test
