// The window host's sizes, apart from SDL so they can be checked on their
// own: the 4:3 shape of a frame on the monitor, the window chosen for a
// frame on a desktop, and the picture's rectangle inside the window.
//
// Two ways to scale (PLANOR_SCALE_MODE):
// - sharp (the default): the picture fills the largest 4:3 rectangle of the
//   window. It is drawn by whole factors first (every pixel the same width
//   and height) and the small rest is bridged by one smooth step, so letters
//   of the 360-wide modes do not come out unevenly wide.
// - integer: every pixel is a whole number of window pixels wide and high,
//   the factors chosen as close to 4:3 as whole numbers come (square pixels
//   when none come close), the rest of the window black.
#pragma once

namespace pc {

enum class ScaleMode { Sharp, Integer };

struct DisplaySize {
    int w = 0;
    int h = 0;
};

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Whole scale factors across and down.
struct Factors {
    int x = 1;
    int y = 1;
};

// The share of the usable desktop a window chosen by the host fills at most
// (whole factors get more room: one factor less is a big step).
constexpr double DESKTOP_FILL = 0.85;
constexpr double INTEGER_DESKTOP_FILL = 0.95;
// The largest PLANOR_SCALE.
constexpr int MAX_SCALE = 16;

// Size of the picture on the monitor for a frame of w x h pixels before
// scaling: 4:3, no side smaller than the frame's.
DisplaySize display_size_for(int frame_w, int frame_h);

// The whole factors for a frame inside an area: the largest that fit with a
// shape within a tolerance of 4:3, else the largest equal pair (at least 1).
Factors integer_factors(int frame_w, int frame_h, int area_w, int area_h);

// The window the host opens for a frame on a usable desktop of the given
// size. scale > 0 is PLANOR_SCALE: that many times the 4:3 display size,
// lowered to the largest that fits the desktop (*used_scale tells which; 0
// when not even 1 fits and the window is fitted like the default).
DisplaySize window_size_for(int frame_w, int frame_h, DisplaySize desktop, ScaleMode mode, int scale,
                            int* used_scale = nullptr);

// Where the picture of a frame goes in a window of the given output size.
PictureRect picture_rect_for(int frame_w, int frame_h, DisplaySize window, ScaleMode mode);

// Sharp scaling's first step for a picture rectangle: the largest whole
// factors that do not overshoot it (at least 1).
Factors sharp_prescale(int frame_w, int frame_h, const PictureRect& r);

}  // namespace pc
