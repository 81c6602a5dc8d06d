/*
 * Reads the program's settings from environment variables and reports bad values on stderr. Each
 * reader goes through value_of, so an empty variable behaves like an unset one. Failures differ by
 * kind: a malformed number is ignored, one out of range is clamped, and an unknown choice ends the
 * process. flag_setting builds on choice_setting and shots_folder on text_setting, so they share
 * those rules.
 */
#include "platform/host/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pc {

namespace {
bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

// The pointer refers to the environment's own storage, so use it before the variable can change.
const char* value_of(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}
}  // namespace

// Flushing stdout first keeps the message in order with earlier output.
void host_say(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "planor: %s\n", text.c_str());
}

std::optional<long> int_setting(const char* name, long lo, long hi) {
    const char* v = value_of(name);
    if (!v) return std::nullopt;
    const std::string shown = std::string(name) + "=" + v;
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v, &end, 10);
    // The first test catches a value without digits, the second trailing text such as 12x.
    if (end == v || *end != 0) {
        host_say(shown + " is not a whole number (" + range + "): ignored");
        return std::nullopt;
    }
    // strtoll saturates on overflow (ERANGE), which the clamp below handles.
    if (n < lo || n > hi || errno == ERANGE) {
        const long clamped = n < lo ? lo : hi;
        host_say(shown + " is outside " + range + ": using " + std::to_string(clamped));
        return clamped;
    }
    return long(n);
}

// Returns the position of the match, ignoring case, so the order of choices is part of the
// caller's contract.
int choice_setting(const char* name, std::initializer_list<const char*> choices, int fallback) {
    const char* v = value_of(name);
    if (!v) return fallback;
    int i = 0;
    std::string list;
    for (const char* c : choices) {
        if (same_word(v, c)) return i;
        list += (i ? ", " : "") + std::string(c);
        ++i;
    }
    host_say(std::string(name) + "=" + v + " is not one of: " + list);
    std::exit(EXIT_SETTING_ERROR);
}

bool flag_setting(const char* name, bool fallback) {
    // Even indexes are "off", odd ones "on".
    const int i = choice_setting(name, {"0", "1", "no", "yes", "off", "on", "false", "true"}, fallback ? 1 : 0);
    // The fallback uses the same parity, 1 for on and 0 for off.
    return i % 2 == 1;
}

std::string text_setting(const char* name) {
    const char* v = value_of(name);
    return v ? v : "";
}

std::filesystem::path shots_folder() {
    const std::string dir = text_setting("PLANOR_SHOTS");
    if (dir.empty()) return ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        // Only reported: the path is still returned, and writing into it fails later.
        if (ec) host_say("PLANOR_SHOTS=" + dir + ": cannot create the folder: " + ec.message());
    }
    return dir;
}

}  // namespace pc
