// Fuzzes the input-script parser and player: any bytes as a script. A script
// that parses is played to its end on the headless machine's clock (the
// events go to a counter, not into the machine). Properties beyond "no crash,
// no overflow":
//  - a refused script names itself and a line that exists ("NAME:LINE: ...");
//  - playing never asks to go back in time and ends after finitely many
//    steps; every key event carries a set-1 scan code.
// Scripts with `quit` or `shot` are only parsed: those commands end the
// process or write files by design.
#include <algorithm>
#include <cctype>
#include <string>

#include "fuzz_support.h"
#include "platform/host/script.h"

namespace {

const std::string NAME = "fuzz.txt";
constexpr int64_t STEP_LIMIT = 1'000'000;  // pumps before a run counts as endless
constexpr uint8_t SCAN_CODE_LIMIT = 0x80;  // set-1 make codes are below the break bit

bool mentions(std::string text, const char* word) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find(word) != std::string::npos;
}

void check_error(const std::string& text, const std::string& error) {
    fuzz::check(error.rfind(NAME + ":", 0) == 0);
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    size_t line = 0;
    size_t i = NAME.size() + 1;
    for (; i < error.size() && std::isdigit(static_cast<unsigned char>(error[i])); ++i)
        line = line * 10 + size_t(error[i] - '0');
    fuzz::check(i < error.size() && error[i] == ':' && line >= 1 && line <= lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto player = pc::ScriptPlayer::parse(text, NAME, error);
    if (!player) {
        check_error(text, error);
        return 0;
    }
    if (mentions(text, "quit") || mentions(text, "shot")) return 0;
    int64_t now = 0;
    int64_t steps = 0;
    auto emit = [](const pc::HostEvent& ev) {
        if (ev.type == pc::HostEvent::Type::Key) fuzz::check(ev.scancode < SCAN_CODE_LIMIT);
    };
    while (!player->finished()) {
        fuzz::check(++steps < STEP_LIMIT);
        player->pump(now, false, emit);
        if (player->finished()) break;
        const int64_t next = player->next_due_ns();
        fuzz::check(next >= now);
        now = next;
    }
    return 0;
}
