#include "hextext/hex_conversions.h"

#include <algorithm>

#include "console/report_error.h"
#include "console/screen.h"
#include "seam/hex_digits.h"

int16_t HEX_FIELD_VALUE(TEXT79 text) {
    // Unsigned arithmetic gives the 32-bit wrap of both the weight (0 from the
    // ninth position on) and the sum; a character that is not a digit counts 0.
    uint32_t accumulator = 0;
    uint32_t weight = 1;
    for (int position = text.length; position >= 1; --position) {
        const int digit = hex_digit_value(TEXT_AT(text, position));
        if (digit >= 0) accumulator += weight * static_cast<uint32_t>(digit);
        weight *= 16;
    }
    return static_cast<int16_t>(static_cast<uint16_t>(accumulator & 0xFFFF));
}

int32_t WHOLE_HEX_VALUE(TEXT79 text) {
    // Each digit only adds to the value, so once past the largest it stays so.
    int64_t value = 0;
    for (int position = 1; position <= text.length; ++position) {
        value = value * 16 + std::max(hex_digit_value(TEXT_AT(text, position)), 0);
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

int16_t CONVERT_TO_INT(TEXT79 text) {
    for (int position = text.length; position >= 1; --position) {
        if (hex_digit_value(TEXT_AT(text, position)) < 0) WRITE_LINE("INVALID HEX CHAR IN CONVERT_TO_INT STRING.");
    }
    return HEX_FIELD_VALUE(text);
}

TEXT79 CONVERT_TO_HEX(int32_t value) {
    // The powers of 16 are held in 64 bits, so every non-negative 32-bit value
    // gets its digits (up to eight) instead of overflowing at 16 to the 8th.
    char reversed[16];
    int count = 0;
    int64_t rest = value;
    int64_t divisor = 1;
    do {
        const int64_t power = divisor * 16;
        const int64_t remainder = rest % power;  // takes the sign of rest
        rest -= remainder;
        const int16_t digit = static_cast<int16_t>(static_cast<uint16_t>((remainder / divisor) & 0xFFFF));
        if (digit < 0 || digit > 15) REPORT_ERROR(" SOMETHING WRONG IN CONVERT_TO_HEX PROCEDURE..... ");
        reversed[count++] = hex_digit(static_cast<uint64_t>(digit));
        divisor = power;
    } while (rest != 0);
    TEXT79 digits;
    while (count > 0) TEXT_APPEND(digits, reversed[--count]);
    return digits;
}
