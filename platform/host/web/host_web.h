// The web page host: the machine inside a browser tab, built with
// emscripten (cmake/web.cmake) and linked with ASYNCIFY.
//
// Picture: the frame goes into the page's <canvas id="canvas"> in the 4:3
// shape of the monitor, sharp as in the window (whole factors on the canvas,
// the small rest smoothed by the browser when it fits the canvas to the
// page's #screen box; platform/host/window_fit.h).
//
// Input: the document's keys (KeyboardEvent.code as PC set-1 scan codes,
// carrying the character the layout typed), the mouse over the canvas in
// frame pixels; in captured mode (the game) a click on the canvas locks the
// pointer and motion is relative. Ctrl+Pause is Break.
//
// Sound: the mixer's samples go to Web Audio, which the page starts on the
// person's first key or click (browsers allow sound only after one).
//
// Time: the window's paced clock (platform/host/host_sdl_clock.h) over the
// page's clock; every real wait yields to the browser (emscripten_sleep),
// and a program that computes without waiting still yields at least every
// YIELD_EVERY_NS so the page stays responsive.
//
// Files: the program runs in a folder the page keeps in the browser's
// storage (set up by page_pre.js); what it writes is saved there every
// SYNC_EVERY_NS while it runs, and when it ends.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/host/host.h"

namespace pc {

constexpr int64_t YIELD_EVERY_NS = 25'000'000;
constexpr int64_t SYNC_EVERY_NS = 2'000'000'000;

std::unique_ptr<Host> make_web_host();

}  // namespace pc
