// Hexadecimal digits, read and written: the one digit reader and the one
// formatter of the program (its texts, record fields, file formats and
// messages) and of the simulator (its fault texts). Needs nothing else, so
// that both sides of the seam use it.
#pragma once

#include <cstdint>
#include <string>

// 0 to 15 for a hexadecimal digit of either case, -1 for any other character.
constexpr int hex_digit_value(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return -1;
}

// The upper-case digit of the low four bits of value.
constexpr char hex_digit(uint64_t value) { return "0123456789ABCDEF"[value & 0xF]; }

// value in upper-case digits, at least count of them (leading zeros fill
// the rest): hex_digits(0x5A, 3) is "05A", hex_digits(0x12345) "12345".
inline std::string hex_digits(uint64_t value, int count = 1) {
    std::string text;
    for (; value != 0 || static_cast<int>(text.size()) < count; value >>= 4) text.insert(text.begin(), hex_digit(value));
    return text;
}
