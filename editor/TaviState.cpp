// TaviState: the two rules beside the shared state (see TaviState.h).
#include "TaviState.h"

#include <algorithm>

#include "Planor.h"

namespace {
constexpr int WIDTH_STEP = 4;
// The zoom window takes three quarters of the screen's width and height.
constexpr int ZOOM_PART = 3, ZOOM_WHOLE = 4;
}  // namespace

int WorkingWidth(int w) { return std::min((w + WIDTH_STEP - 1) / WIDTH_STEP * WIDTH_STEP, ED_MAX_WIDTH); }

void SetWorkingSize(int w, int h) {
    EdBitmap[0] = uint8_t(WorkingWidth(w));
    EdBitmap[1] = uint8_t(std::min(h, ED_MAX_HEIGHT));
}

void SetZoomGeometry() {
    ZoomW = Word(GetMaxX * ZOOM_PART / ZOOM_WHOLE + 1);
    ZoomH = Word(GetMaxY * ZOOM_PART / ZOOM_WHOLE + 1);
}
