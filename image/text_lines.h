// The lines of a text load file (Intel hex, S-records), and the pieces of a
// record line that every text format checks the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace image {

struct TextLine {
    int number;             // from 1
    std::string_view text;  // without its line end
};

// Lines end at CR LF, CR or LF; a UTF-8 byte-order mark at the very start is
// skipped (some editors write one).
std::vector<TextLine> text_lines(std::string_view content);

// A line of nothing but blanks, tabs and NUL bytes holds no record.
bool is_blank_line(std::string_view line);

// The line without the blanks and tabs at its end.
std::string_view without_trailing_blanks(std::string_view line);

// A character as a fault line names it: 'G', or a control or non-ASCII byte
// by its value (byte 00).
std::string shown_character(char character);

// "'G' is not a hexadecimal digit"; a control or non-ASCII byte by its value
// ("byte 00 is not a hexadecimal digit").
std::string not_hex_message(char character);

// The byte of the two hexadecimal digits at text[at], text[at + 1] (both
// already known to be digits).
uint8_t hex_byte_at(std::string_view text, size_t at);

}  // namespace image
