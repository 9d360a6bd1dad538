/*
 * Turns raw bytes into printable ASCII, and puts words in quotes, shortened where they are long.
 */
#include "seam/quoted_word.h"

#include "seam/hex_digits.h"

std::string escaped_bytes(const std::string& bytes) {
    std::string shown;
    for (const char c : bytes) {
        // Unsigned, so that 0xE9 shifts to 14 below; a signed char would shift as a negative
        // number.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += "\\x";
            shown += hex_digit(byte >> 4);
            shown += hex_digit(byte);
        }
    }
    return shown;
}

std::string quoted_word(const std::string& word) {
    constexpr size_t LONGEST = 60;
    // Cut before escaping, so that no \xNN is split; 60 bytes can show as 240 characters.
    if (word.size() > LONGEST) return "'" + escaped_bytes(word.substr(0, LONGEST)) + "...'";
    return "'" + escaped_bytes(word) + "'";
}
