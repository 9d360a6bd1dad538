// UTF-8 text: encoding a character, checking a sequence, and telling which
// characters can reach a terminal as they are.
#pragma once

#include <cstdint>

namespace platform {

// The character as UTF-8: writes 1 to 4 bytes into out and returns their count.
int utf8_encode(char32_t character, char out[4]);

// The length (2 to 4) of the sequence that this byte starts; 0 for a byte that
// starts none (ASCII, a continuation byte, C0, C1, F5h to FFh).
int utf8_sequence_length(uint8_t lead);

// The character of a whole sequence; -1 when the bytes are not valid UTF-8
// (a bad continuation, an overlong form, a surrogate, beyond 10FFFFh).
long utf8_decode(const uint8_t* bytes, int length);

// A character beyond ASCII that a terminal shows as text: not a control
// character (C1 included), not unassigned, and not one of the invisible marks
// that reorder the text after them (bidirectional overrides and isolates).
bool printable_character(char32_t character);

// Takes the character type from the environment (LC_ALL, LC_CTYPE, LANG) and
// tells whether its text is UTF-8.
bool locale_text_is_utf8();

}  // namespace platform
