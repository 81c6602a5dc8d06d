// SDL scan codes (USB usage positions, independent of the layout) to PC
// set-1 make codes. The layout only changes the character a key types,
// which arrives separately as text input.
#include <SDL.h>

#include <array>

#include "platform/dos/console.h"
#include "platform/host/host_sdl.h"

namespace pc {

namespace {
// Turns SDL key events into what a PC keyboard would send, along two separate paths. For key
// positions, a hand-written list of pairs is spread once into an array indexed by SDL scan code,
// and each lookup is then a bounds check and one array read. For typed text, the start of a UTF-8
// string is decoded and mapped to one CP437 byte. The paths share no state, so a key's code and
// its character have to be paired up by the caller.
struct Entry {
    SDL_Scancode sdl;
    // Must not be 0, because a zero code marks an unlisted key in the lookup array.
    uint8_t pc;
    // Tells apart keys that share a make code: 0x1C is Return when false and keypad Enter when
    // true.
    bool extended;
};

// A flag for the third column, not the prefix byte 0xE0 itself.
constexpr bool E0 = true;
constexpr bool PLAIN = false;

// Order does not matter, since entries are placed by SDL code; if an SDL code were listed twice,
// the later entry would win. Two SDL codes may share one PC code, as both backslash positions give
// 0x2B, so the mapping cannot be reversed uniquely. A key left out, such as Pause, makes the
// lookup return false.
constexpr Entry KEYS[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, PLAIN},      {SDL_SCANCODE_1, 0x02, PLAIN},
    {SDL_SCANCODE_2, 0x03, PLAIN},           {SDL_SCANCODE_3, 0x04, PLAIN},
    {SDL_SCANCODE_4, 0x05, PLAIN},           {SDL_SCANCODE_5, 0x06, PLAIN},
    {SDL_SCANCODE_6, 0x07, PLAIN},           {SDL_SCANCODE_7, 0x08, PLAIN},
    {SDL_SCANCODE_8, 0x09, PLAIN},           {SDL_SCANCODE_9, 0x0A, PLAIN},
    {SDL_SCANCODE_0, 0x0B, PLAIN},           {SDL_SCANCODE_MINUS, 0x0C, PLAIN},
    {SDL_SCANCODE_EQUALS, 0x0D, PLAIN},      {SDL_SCANCODE_BACKSPACE, 0x0E, PLAIN},
    {SDL_SCANCODE_TAB, 0x0F, PLAIN},         {SDL_SCANCODE_Q, 0x10, PLAIN},
    {SDL_SCANCODE_W, 0x11, PLAIN},           {SDL_SCANCODE_E, 0x12, PLAIN},
    {SDL_SCANCODE_R, 0x13, PLAIN},           {SDL_SCANCODE_T, 0x14, PLAIN},
    {SDL_SCANCODE_Y, 0x15, PLAIN},           {SDL_SCANCODE_U, 0x16, PLAIN},
    {SDL_SCANCODE_I, 0x17, PLAIN},           {SDL_SCANCODE_O, 0x18, PLAIN},
    {SDL_SCANCODE_P, 0x19, PLAIN},           {SDL_SCANCODE_LEFTBRACKET, 0x1A, PLAIN},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, PLAIN}, {SDL_SCANCODE_RETURN, 0x1C, PLAIN},
    {SDL_SCANCODE_LCTRL, 0x1D, PLAIN},       {SDL_SCANCODE_A, 0x1E, PLAIN},
    {SDL_SCANCODE_S, 0x1F, PLAIN},           {SDL_SCANCODE_D, 0x20, PLAIN},
    {SDL_SCANCODE_F, 0x21, PLAIN},           {SDL_SCANCODE_G, 0x22, PLAIN},
    {SDL_SCANCODE_H, 0x23, PLAIN},           {SDL_SCANCODE_J, 0x24, PLAIN},
    {SDL_SCANCODE_K, 0x25, PLAIN},           {SDL_SCANCODE_L, 0x26, PLAIN},
    {SDL_SCANCODE_SEMICOLON, 0x27, PLAIN},   {SDL_SCANCODE_APOSTROPHE, 0x28, PLAIN},
    {SDL_SCANCODE_GRAVE, 0x29, PLAIN},       {SDL_SCANCODE_LSHIFT, 0x2A, PLAIN},
    {SDL_SCANCODE_BACKSLASH, 0x2B, PLAIN},   {SDL_SCANCODE_NONUSHASH, 0x2B, PLAIN},
    {SDL_SCANCODE_Z, 0x2C, PLAIN},           {SDL_SCANCODE_X, 0x2D, PLAIN},
    {SDL_SCANCODE_C, 0x2E, PLAIN},           {SDL_SCANCODE_V, 0x2F, PLAIN},
    {SDL_SCANCODE_B, 0x30, PLAIN},           {SDL_SCANCODE_N, 0x31, PLAIN},
    {SDL_SCANCODE_M, 0x32, PLAIN},           {SDL_SCANCODE_COMMA, 0x33, PLAIN},
    {SDL_SCANCODE_PERIOD, 0x34, PLAIN},      {SDL_SCANCODE_SLASH, 0x35, PLAIN},
    {SDL_SCANCODE_RSHIFT, 0x36, PLAIN},      {SDL_SCANCODE_KP_MULTIPLY, 0x37, PLAIN},
    {SDL_SCANCODE_LALT, 0x38, PLAIN},        {SDL_SCANCODE_SPACE, 0x39, PLAIN},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, PLAIN},    {SDL_SCANCODE_F1, 0x3B, PLAIN},
    {SDL_SCANCODE_F2, 0x3C, PLAIN},          {SDL_SCANCODE_F3, 0x3D, PLAIN},
    {SDL_SCANCODE_F4, 0x3E, PLAIN},          {SDL_SCANCODE_F5, 0x3F, PLAIN},
    {SDL_SCANCODE_F6, 0x40, PLAIN},          {SDL_SCANCODE_F7, 0x41, PLAIN},
    {SDL_SCANCODE_F8, 0x42, PLAIN},          {SDL_SCANCODE_F9, 0x43, PLAIN},
    {SDL_SCANCODE_F10, 0x44, PLAIN},         {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, PLAIN},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, PLAIN},  {SDL_SCANCODE_KP_7, 0x47, PLAIN},
    {SDL_SCANCODE_KP_8, 0x48, PLAIN},        {SDL_SCANCODE_KP_9, 0x49, PLAIN},
    {SDL_SCANCODE_KP_MINUS, 0x4A, PLAIN},    {SDL_SCANCODE_KP_4, 0x4B, PLAIN},
    {SDL_SCANCODE_KP_5, 0x4C, PLAIN},        {SDL_SCANCODE_KP_6, 0x4D, PLAIN},
    {SDL_SCANCODE_KP_PLUS, 0x4E, PLAIN},     {SDL_SCANCODE_KP_1, 0x4F, PLAIN},
    {SDL_SCANCODE_KP_2, 0x50, PLAIN},        {SDL_SCANCODE_KP_3, 0x51, PLAIN},
    {SDL_SCANCODE_KP_0, 0x52, PLAIN},        {SDL_SCANCODE_KP_PERIOD, 0x53, PLAIN},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, PLAIN}, {SDL_SCANCODE_F11, 0x57, PLAIN},
    {SDL_SCANCODE_F12, 0x58, PLAIN},
    // Keys of the enhanced keyboard, sent with an E0h prefix.
    {SDL_SCANCODE_KP_ENTER, 0x1C, E0},       {SDL_SCANCODE_RCTRL, 0x1D, E0},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, E0},      {SDL_SCANCODE_PRINTSCREEN, 0x37, E0},
    {SDL_SCANCODE_RALT, 0x38, E0},           {SDL_SCANCODE_HOME, 0x47, E0},
    {SDL_SCANCODE_UP, 0x48, E0},             {SDL_SCANCODE_PAGEUP, 0x49, E0},
    {SDL_SCANCODE_LEFT, 0x4B, E0},           {SDL_SCANCODE_RIGHT, 0x4D, E0},
    {SDL_SCANCODE_END, 0x4F, E0},            {SDL_SCANCODE_DOWN, 0x50, E0},
    {SDL_SCANCODE_PAGEDOWN, 0x51, E0},       {SDL_SCANCODE_INSERT, 0x52, E0},
    {SDL_SCANCODE_DELETE, 0x53, E0},         {SDL_SCANCODE_LGUI, 0x5B, E0},
    {SDL_SCANCODE_RGUI, 0x5C, E0},           {SDL_SCANCODE_APPLICATION, 0x5D, E0},
};

const std::array<PcKey, SDL_NUM_SCANCODES>& table() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes this initialisation thread-safe.
    static const auto t = [] {
        // The braces zero every slot, which is how unlisted keys get scan code 0.
        std::array<PcKey, SDL_NUM_SCANCODES> a{};
        for (const Entry& e : KEYS) a[e.sdl] = PcKey{e.pc, e.extended};
        return a;
    }();
    return t;
}
}  // namespace

// On false, key keeps its old value. The up arrow gives 0x48 with extended set, keypad 8 gives
// 0x48 without it.
bool sdl_scancode_to_pc(int sdl_scancode, PcKey& key) {
    // Runs before the cast to size_t, which would turn a negative code into a huge index. Code 0
    // is SDL's unknown key.
    if (sdl_scancode <= 0 || sdl_scancode >= SDL_NUM_SCANCODES) return false;
    const PcKey& k = table()[size_t(sdl_scancode)];
    if (k.scancode == 0) return false;
    key = k;
    return true;
}

// Converts one character per call and ignores any text after it. For example, the bytes C3 A9
// decode to U+00E9, which is 0x82 in CP437.
uint8_t text_input_to_cp437(const char* utf8) {
    // A string_view must not be built from a null pointer, and an empty string has nothing to
    // decode.
    if (!utf8 || !*utf8) return 0;
    const std::string_view s(utf8);
    size_t i = 0;
    uint8_t c = 0;
    // c counts only when the conversion reports success; a character without a CP437 equivalent
    // yields 0, the same result as no text.
    return unicode_to_cp437(utf8_next(s, i), c) ? c : 0;
}

}  // namespace pc
