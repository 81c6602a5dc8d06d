// X_Text: text in Mode X pages with the two BIOS character sets and one user
// font, measured strings, shadowed and colour-coded strings, text panels and a
// line editor for strings and numbers.
//
// Invariants:
// - Every drawing routine leaves the sequencer index at the map mask.
// - Strings are CP437 bytes; every string this unit builds is at most 255
//   characters long (longer results are truncated, as counted strings are).
// - The user font block belongs to the program; the unit keeps its address
//   and size and never reads outside [block, block + size). A glyph whose
//   data lies (even partly) outside the block draws nothing.
// - Coordinates are signed 16-bit, video offsets wrap at 65536, colours are
//   bytes. Nothing is clipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Font selected for drawing: 0 BIOS 8x8, 1 BIOS 8x14, 2 the user font.
extern uint8_t FontType;
// Character filter of InputString: 0 any, 1 numeric, 2 file name.
extern uint8_t InputMode;

// Colour codes embedded in strings: AEh opens, AFh closes a decimal colour.
constexpr uint8_t COLOR_CODE_OPEN = 0xAE;
constexpr uint8_t COLOR_CODE_CLOSE = 0xAF;

// Layout byte of a user font header.
constexpr uint8_t FONT_LAYOUT_ROWS = 0;
constexpr uint8_t FONT_LAYOUT_COLUMNS = 1;

// Fetches the BIOS 8x8 and 8x14 font addresses and selects the 8x8 font.
void InitFonts();
// 1: BIOS 8x14; 2: the registered user font; anything else: BIOS 8x8.
void SetFont(uint8_t font_type);
// Remembers the user-font block [font, font + size) and its header; takes
// effect with SetFont(2). The block must outlive its use.
void RegisterFont(const uint8_t* font, std::size_t size);

// Advance width of character c in the current font (no mapping applied).
uint8_t CharWidth(uint8_t c);
// Height of a text line: font height + 1.
uint8_t LineHeight();
// Width of s in pixels without its colour codes, umlauts mapped.
uint16_t TextWidth(const std::string& s);
// Decimal text of L.
std::string IntStr(int32_t L);
// s padded with spaces on both sides as far as it fits into Width pixels.
std::string CenterPad(const std::string& s, uint16_t Width);

// s at (x, y) on the active page, y the top row; colour codes not interpreted.
void OutText(int16_t x, int16_t y, uint8_t Color, const std::string& s);
// s with a one-pixel shadow down and to the right.
void OutTextShadow(int16_t x, int16_t y, uint8_t Color, uint8_t Shadow, const std::string& s);
// The decimal text of L with a shadow.
void OutNumber(int16_t x, int16_t y, uint8_t Color, uint8_t Shadow, int32_t L);
// Like OutTextShadow, switching colour at every colour code.
void OutColorText(int16_t x, int16_t y, uint8_t Color, uint8_t Shadow, const std::string& s);
// A raised panel around s (a button face).
void OutTextBox(int16_t x, int16_t y, uint8_t Light, uint8_t Dark, uint8_t Face, uint8_t Color,
                uint8_t Shadow, const std::string& s);
// A pressed panel around s, the text one pixel further down and right.
void OutTextBoxDown(int16_t x, int16_t y, uint8_t Light, uint8_t Dark, uint8_t Face,
                    uint8_t Color, uint8_t Shadow, const std::string& s);

// Edits s in the field x1..x2 at row y until Enter (keeps s) or ESC (empties s).
void InputString(int16_t x1, int16_t y, int16_t x2, uint8_t Color, uint8_t Back, std::string& s);
// Draws Prompt, then edits s right after it.
void PromptString(int16_t x, int16_t y, int16_t x2, uint8_t PromptColor, uint8_t PromptShadow,
                  uint8_t Color, uint8_t Back, const std::string& Prompt, std::string& s);
// Edits the number L as numeric text; empty or invalid text gives 0.
void InputNumber(int16_t x1, int16_t y, int16_t x2, uint8_t Color, uint8_t Back, int32_t& L);
// Draws Prompt, then edits L right after it.
void PromptNumber(int16_t x, int16_t y, int16_t x2, uint8_t PromptColor, uint8_t PromptShadow,
                  uint8_t Color, uint8_t Back, const std::string& Prompt, int32_t& L);
