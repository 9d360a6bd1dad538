// The PC's character set (code page 437) as Unicode: how every character code
// of the screen is drawn. Control characters, DEL and the codes 80h to FFh are
// drawn as the PC's glyphs, so no byte of a file or of a typed line ever
// reaches the operator's terminal as a control sequence.
#pragma once

#include <cstdint>

namespace platform {

// The glyph of a character code. Codes 20h to 7Eh are themselves.
char32_t cp437_glyph(uint8_t code);

// The glyph as UTF-8: writes 1 to 3 bytes into out and returns their count.
int cp437_utf8(uint8_t code, char out[4]);

// The code that shows a typed character the PC's set lacks (the black square).
inline constexpr uint8_t CP437_STAND_IN = 0xFE;

// The code 80h to FFh whose glyph this is, or -1 when there is none (a typed
// character outside the PC's set).
int cp437_high_code_of(char32_t glyph);

}  // namespace platform
