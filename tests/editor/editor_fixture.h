// Shared fixtures of the editor tests: a fresh headless machine with the
// editor opened in a mode (main screen built, default palette, start view)
// inside a scratch folder of its own, and helpers that read the screen and
// feed keys through the editor's own dispatchers; and, for the modules that
// work on the virtual bitmap alone, its buffers with a working area of a
// chosen size and pictures drawn from rows of characters.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TaviScreen.h"
#include "TaviShell.h"
#include "TaviState.h"
#include "X_Keys.h"
#include "X_Mouse.h"
#include "X_Text.h"
#include "platform/dos/runtime.h"
#include "platform/host/host_headless.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "units/bitmap_helpers.h"

namespace editor_test {

using bitmap_test::Bytes;

// Colour of pixel (x, y) of the active page, read from the planes.
inline uint8_t pixel(int x, int y) {
    return pc::inspect::plane_byte(x & 3, uint16_t(ScreenOfs + y * BytesPerLine + x / 4));
}

// The pixels of the main screen's message area (x 0 to ZoomW - 2, y ZoomH +
// LH + 2 to H - 1).
inline std::vector<uint8_t> message_area() {
    std::vector<uint8_t> v;
    for (int y = ZoomH + LineHeight() + 2; y < GetMaxY; ++y)
        for (int x = 0; x < ZoomW - 1; ++x) v.push_back(pixel(x, y));
    return v;
}

// Whether the message area shows exactly the message s, and all of it: a
// message wider than the line would be cut.
inline bool shows_message(const std::string& s) {
    if (TextWidth(s) > ZoomW - 2) return false;
    const std::vector<uint8_t> now = message_area();
    ShowMessage(s);
    return message_area() == now;
}

// The extended-key pair as the queue holds it.
inline std::string ext(uint8_t scan) { return std::string{'\0', char(scan)}; }

class EditorMachine : public ::testing::Test {
protected:
    // The mode the editor opens in; tests of other modes override it.
    virtual Byte mode() const { return 0; }
    // The host the machine runs on; tests that look at presented frames override it.
    virtual std::unique_ptr<pc::HeadlessHost> make_host() const { return std::make_unique<pc::HeadlessHost>(); }

    void SetUp() override {
        scratch_ = std::make_unique<bitmap_test::InScratchDir>("planor_tavi_");
        std::unique_ptr<pc::HeadlessHost> h = make_host();
        host_ = h.get();
        pc::set_host(std::move(h));
        pc::reset_machine();
        MyMouseDone();
        ASSERT_TRUE(OpenEditor(mode(), ""));
    }
    void TearDown() override {
        FlushKeys();
        CloseEditor();
        host_ = nullptr;
        pc::set_host(std::make_unique<pc::HeadlessHost>());
        scratch_.reset();
    }

    // Queues keys and lets the main loop act on all of them.
    void main_keys(const std::string& keys) {
        PushKeys(keys);
        while (KeysPressed()) MainLoopPass();
    }

    // A picture in the virtual bitmap: pixel (x, y) := f(x, y) over w x h.
    template <typename F>
    void paint(int w, int h, F f) {
        EdBitmap[0] = uint8_t(w);
        EdBitmap[1] = uint8_t(h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) EdPixel(x, y) = uint8_t(f(x, y));
    }

    pc::HeadlessHost* host_ = nullptr;

private:
    std::unique_ptr<bitmap_test::InScratchDir> scratch_;
};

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
