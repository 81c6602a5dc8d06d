// Invariant: every size returned is at least 1 x 1 and, for the window,
// never larger than the desktop it was chosen for (unless the desktop is
// smaller than one pixel per frame pixel in neither direction).
#include "platform/host/window_fit.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {
constexpr int ASPECT_W = 4, ASPECT_H = 3;
constexpr double ASPECT = double(ASPECT_W) / ASPECT_H;
// How far from 4:3 whole factors may come (1.5 : 1 for 360 x 480 at 2 x 1).
constexpr double ASPECT_TOLERANCE = 0.125 + 1e-9;  // 1.5 : 1 itself passes whatever the rounding

double aspect_error(int w, int h) { return std::abs(double(w) / h / ASPECT - 1.0); }

// The largest 4:3 size within an area.
DisplaySize fit_four_by_three(int area_w, int area_h) {
    int w = area_w, h = area_w * ASPECT_H / ASPECT_W;
    if (h > area_h) {
        h = area_h;
        w = area_h * ASPECT_W / ASPECT_H;
    }
    return DisplaySize{std::max(w, 1), std::max(h, 1)};
}

DisplaySize fill_area(DisplaySize desktop, double fill) {
    return DisplaySize{std::max(1, int(desktop.w * fill)), std::max(1, int(desktop.h * fill))};
}
}  // namespace

DisplaySize display_size_for(int frame_w, int frame_h) {
    // The monitor shows every mode 4:3: keep the larger of the frame's width
    // and the width its height needs at 4:3, so no side is shrunk.
    const int w = std::max(frame_w, (frame_h * ASPECT_W + ASPECT_H / 2) / ASPECT_H);
    return DisplaySize{w, (w * ASPECT_H + ASPECT_W / 2) / ASPECT_W};
}

Factors integer_factors(int frame_w, int frame_h, int area_w, int area_h) {
    if (frame_w <= 0 || frame_h <= 0) return {};
    const int max_x = std::max(1, area_w / frame_w), max_y = std::max(1, area_h / frame_h);
    for (int y = max_y; y >= 1; --y) {
        // The two whole widths around the one 4:3 asks for at this height.
        const double ideal = y * double(frame_h) * ASPECT / frame_w;
        Factors best{0, y};
        for (int x : {int(std::floor(ideal)), int(std::ceil(ideal))}) {
            x = std::clamp(x, 1, max_x);
            if (best.x == 0 || aspect_error(x * frame_w, y * frame_h) < aspect_error(best.x * frame_w, y * frame_h))
                best.x = x;
        }
        if (aspect_error(best.x * frame_w, y * frame_h) <= ASPECT_TOLERANCE) return best;
    }
    const int k = std::min(max_x, max_y);
    return Factors{k, k};
}

DisplaySize window_size_for(int frame_w, int frame_h, DisplaySize desktop, ScaleMode mode, int scale,
                            int* used_scale) {
    const DisplaySize d = display_size_for(frame_w, frame_h);
    if (used_scale) *used_scale = 0;
    if (scale > 0) {
        int s = std::min(scale, MAX_SCALE);
        while (s >= 1 && (d.w * s > desktop.w || d.h * s > desktop.h)) --s;
        if (used_scale) *used_scale = s;
        if (s >= 1) return DisplaySize{d.w * s, d.h * s};
    }
    if (mode == ScaleMode::Integer) {
        const DisplaySize area = fill_area(desktop, INTEGER_DESKTOP_FILL);
        const Factors f = integer_factors(frame_w, frame_h, area.w, area.h);
        if (f.x * frame_w <= desktop.w && f.y * frame_h <= desktop.h) return DisplaySize{f.x * frame_w, f.y * frame_h};
    }
    const DisplaySize area = fill_area(desktop, DESKTOP_FILL);
    return fit_four_by_three(area.w, area.h);
}

PictureRect picture_rect_for(int frame_w, int frame_h, DisplaySize window, ScaleMode mode) {
    DisplaySize s = fit_four_by_three(window.w, window.h);
    if (mode == ScaleMode::Integer && frame_w > 0 && frame_h > 0) {
        const Factors f = integer_factors(frame_w, frame_h, window.w, window.h);
        // A window smaller than the frame still shows all of it, shrunk.
        if (f.x * frame_w <= window.w && f.y * frame_h <= window.h) s = DisplaySize{f.x * frame_w, f.y * frame_h};
    }
    return PictureRect{(window.w - s.w) / 2, (window.h - s.h) / 2, s.w, s.h};
}

Factors sharp_prescale(int frame_w, int frame_h, const PictureRect& r) {
    if (frame_w <= 0 || frame_h <= 0) return {};
    return Factors{std::max(1, r.w / frame_w), std::max(1, r.h / frame_h)};
}

}  // namespace pc
