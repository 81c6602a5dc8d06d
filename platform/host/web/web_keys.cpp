#include "platform/host/web/web_keys.h"

#include <cstring>
#include <string_view>

#include "platform/dos/console.h"

namespace pc {

namespace {
struct Entry {
    const char* code;
    uint8_t pc;
    bool extended;
};

constexpr bool E0 = true;
constexpr bool PLAIN = false;

constexpr Entry KEYS[] = {
    {"Escape", 0x01, PLAIN},       {"Digit1", 0x02, PLAIN},        {"Digit2", 0x03, PLAIN},
    {"Digit3", 0x04, PLAIN},       {"Digit4", 0x05, PLAIN},        {"Digit5", 0x06, PLAIN},
    {"Digit6", 0x07, PLAIN},       {"Digit7", 0x08, PLAIN},        {"Digit8", 0x09, PLAIN},
    {"Digit9", 0x0A, PLAIN},       {"Digit0", 0x0B, PLAIN},        {"Minus", 0x0C, PLAIN},
    {"Equal", 0x0D, PLAIN},        {"Backspace", 0x0E, PLAIN},     {"Tab", 0x0F, PLAIN},
    {"KeyQ", 0x10, PLAIN},         {"KeyW", 0x11, PLAIN},          {"KeyE", 0x12, PLAIN},
    {"KeyR", 0x13, PLAIN},         {"KeyT", 0x14, PLAIN},          {"KeyY", 0x15, PLAIN},
    {"KeyU", 0x16, PLAIN},         {"KeyI", 0x17, PLAIN},          {"KeyO", 0x18, PLAIN},
    {"KeyP", 0x19, PLAIN},         {"BracketLeft", 0x1A, PLAIN},   {"BracketRight", 0x1B, PLAIN},
    {"Enter", 0x1C, PLAIN},        {"ControlLeft", 0x1D, PLAIN},   {"KeyA", 0x1E, PLAIN},
    {"KeyS", 0x1F, PLAIN},         {"KeyD", 0x20, PLAIN},          {"KeyF", 0x21, PLAIN},
    {"KeyG", 0x22, PLAIN},         {"KeyH", 0x23, PLAIN},          {"KeyJ", 0x24, PLAIN},
    {"KeyK", 0x25, PLAIN},         {"KeyL", 0x26, PLAIN},          {"Semicolon", 0x27, PLAIN},
    {"Quote", 0x28, PLAIN},        {"Backquote", 0x29, PLAIN},     {"ShiftLeft", 0x2A, PLAIN},
    {"Backslash", 0x2B, PLAIN},    {"KeyZ", 0x2C, PLAIN},          {"KeyX", 0x2D, PLAIN},
    {"KeyC", 0x2E, PLAIN},         {"KeyV", 0x2F, PLAIN},          {"KeyB", 0x30, PLAIN},
    {"KeyN", 0x31, PLAIN},         {"KeyM", 0x32, PLAIN},          {"Comma", 0x33, PLAIN},
    {"Period", 0x34, PLAIN},       {"Slash", 0x35, PLAIN},         {"ShiftRight", 0x36, PLAIN},
    {"NumpadMultiply", 0x37, PLAIN}, {"AltLeft", 0x38, PLAIN},     {"Space", 0x39, PLAIN},
    {"CapsLock", 0x3A, PLAIN},     {"F1", 0x3B, PLAIN},            {"F2", 0x3C, PLAIN},
    {"F3", 0x3D, PLAIN},           {"F4", 0x3E, PLAIN},            {"F5", 0x3F, PLAIN},
    {"F6", 0x40, PLAIN},           {"F7", 0x41, PLAIN},            {"F8", 0x42, PLAIN},
    {"F9", 0x43, PLAIN},           {"F10", 0x44, PLAIN},           {"NumLock", 0x45, PLAIN},
    {"ScrollLock", 0x46, PLAIN},   {"Numpad7", 0x47, PLAIN},       {"Numpad8", 0x48, PLAIN},
    {"Numpad9", 0x49, PLAIN},      {"NumpadSubtract", 0x4A, PLAIN}, {"Numpad4", 0x4B, PLAIN},
    {"Numpad5", 0x4C, PLAIN},      {"Numpad6", 0x4D, PLAIN},       {"NumpadAdd", 0x4E, PLAIN},
    {"Numpad1", 0x4F, PLAIN},      {"Numpad2", 0x50, PLAIN},       {"Numpad3", 0x51, PLAIN},
    {"Numpad0", 0x52, PLAIN},      {"NumpadDecimal", 0x53, PLAIN}, {"IntlBackslash", 0x56, PLAIN},
    {"F11", 0x57, PLAIN},          {"F12", 0x58, PLAIN},           {"NumpadEnter", 0x1C, E0},
    {"ControlRight", 0x1D, E0},    {"NumpadDivide", 0x35, E0},     {"PrintScreen", 0x37, E0},
    {"AltRight", 0x38, E0},        {"Home", 0x47, E0},             {"ArrowUp", 0x48, E0},
    {"PageUp", 0x49, E0},          {"ArrowLeft", 0x4B, E0},        {"ArrowRight", 0x4D, E0},
    {"End", 0x4F, E0},             {"ArrowDown", 0x50, E0},        {"PageDown", 0x51, E0},
    {"Insert", 0x52, E0},          {"Delete", 0x53, E0},           {"MetaLeft", 0x5B, E0},
    {"MetaRight", 0x5C, E0},       {"ContextMenu", 0x5D, E0},
};
}  // namespace

bool dom_code_to_pc(const char* code, WebKey& key) {
    for (const Entry& e : KEYS)
        if (std::strcmp(e.code, code) == 0) {
            key = WebKey{e.pc, e.extended};
            return true;
        }
    return false;
}

uint8_t dom_key_to_cp437(const char* key) {
    const std::string_view s(key);
    size_t i = 0;
    const char32_t u = utf8_next(s, i);
    if (i != s.size()) return 0;  // a named key ("Enter") or more than one character
    uint8_t c = 0;
    return unicode_to_cp437(u, c) ? c : 0;
}

}  // namespace pc
