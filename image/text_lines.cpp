/*
 * Cuts a text into numbered lines and supplies the character checks and messages for parsing them.
 * The lines are views into the content given, which must outlive them.
 */
#include "image/text_lines.h"

#include "seam/hex_digits.h"

namespace image {

std::vector<TextLine> text_lines(std::string_view content) {
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    std::vector<TextLine> lines;
    size_t start = 0;
    int number = 1;
    while (start < content.size()) {
        size_t end = start;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n') ++end;
        lines.push_back({number++, content.substr(start, end - start)});
        if (end < content.size() && content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

bool is_blank_line(std::string_view line) {
    // The length 3 is given because the NUL would otherwise end the set.
    return line.find_first_not_of(std::string_view(" \t\0", 3)) == std::string_view::npos;
}

std::string_view without_trailing_blanks(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

std::string shown_character(char character) {
    if (character >= 0x20 && character <= 0x7E) return std::string{'\'', character, '\''};
    return "byte " + hex_digits(static_cast<unsigned char>(character), 2);
}

std::string not_hex_message(char character) { return shown_character(character) + " is not a hexadecimal digit"; }

uint8_t hex_byte_at(std::string_view text, size_t at) {
    // "4A" gives 4 * 16 + 10 = 0x4A; at + 1 must lie inside the text.
    return static_cast<uint8_t>(hex_digit_value(text[at]) * 16 + hex_digit_value(text[at + 1]));
}

}  // namespace image
