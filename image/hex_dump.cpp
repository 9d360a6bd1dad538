/*
 * Builds the dump row by row, 16 bytes at a time, and compares each full row with the bytes just
 * before it. A run of equal rows needs no state but the squeezing flag.
 */
#include "image/hex_dump.h"

#include <cstdio>
#include <cstring>

namespace image {

std::string canonical_hex_dump(const uint8_t* bytes, size_t count) {
    constexpr size_t WIDTH = 16;
    std::string text;
    bool squeezing = false;
    for (size_t at = 0; at < count; at += WIDTH) {
        const size_t length = count - at < WIDTH ? count - at : WIDTH;
        // A short last row is always printed, and at > 0 keeps the comparison from reaching before
        // the buffer.
        const bool same = at > 0 && length == WIDTH && std::memcmp(bytes + at, bytes + at - WIDTH, WIDTH) == 0;
        if (same) {
            if (!squeezing) text += "*\n";
            squeezing = true;
            continue;
        }
        squeezing = false;
        char field[16];
        std::snprintf(field, sizeof field, "%08zx  ", at);
        text += field;
        for (size_t i = 0; i < WIDTH; ++i) {
            if (i < length) {
                std::snprintf(field, sizeof field, "%02x ", unsigned{bytes[at + i]});
                text += field;
            } else {
                // Three blanks stand for a missing byte, which keeps a short row's character
                // column aligned.
                text += "   ";
            }
            if (i == 7) text += ' ';
        }
        text += " |";
        for (size_t i = 0; i < length; ++i) {
            const uint8_t c = bytes[at + i];
            text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
        }
        text += "|\n";
    }
    if (count > 0) {
        char field[16];
        std::snprintf(field, sizeof field, "%08zx\n", count);
        text += field;
    }
    return text;
}

}  // namespace image
