// Key codes the editor's dispatchers read: plain characters, and the scan
// codes that follow a 0 for extended keys.
#pragma once
#include <cstdint>
#include <string>

constexpr uint8_t KEY_EXTENDED = 0;
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_ESC = 27;

constexpr uint8_t SCAN_F1 = 59;
constexpr uint8_t SCAN_F10 = 68;
constexpr uint8_t SCAN_HOME = 71;
constexpr uint8_t SCAN_UP = 72;
constexpr uint8_t SCAN_PGUP = 73;
constexpr uint8_t SCAN_LEFT = 75;
constexpr uint8_t SCAN_RIGHT = 77;
constexpr uint8_t SCAN_END = 79;
constexpr uint8_t SCAN_DOWN = 80;
constexpr uint8_t SCAN_PGDN = 81;

// The two characters an extended key queues: 0, then the scan code.
inline std::string ExtendedKey(uint8_t scan) { return std::string{char(KEY_EXTENDED), char(scan)}; }
