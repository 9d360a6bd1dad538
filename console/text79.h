// TEXT79: a text of at most 79 single-byte characters, held by value.
//
// Every line read from the keyboard or from a record file and every text built
// for the screen is a TEXT79; it is copied on every call and never allocates.
#pragma once

#include <cstdint>

struct TEXT79 {
    static constexpr int CAPACITY = 79;

    uint8_t length = 0;
    char characters[CAPACITY] = {};

    constexpr TEXT79() = default;

    // From a C string, cut to its first 79 characters.
    constexpr TEXT79(const char* text) {
        while (length < CAPACITY && text[length] != '\0') {
            characters[length] = text[length];
            ++length;
        }
    }
};

// The character at a position counted from 1; NUL beyond the end.
char TEXT_AT(TEXT79 text, int position);

// The characters at positions first to first + count - 1 that the text has
// (an empty text when they lie wholly beyond its end).
TEXT79 TEXT_PART(TEXT79 text, int first, int count);

// Appends one character; a full text stays as it is.
void TEXT_APPEND(TEXT79& text, char character);

// Appends the number in decimal: a minus sign when negative, then its digits,
// with leading zeros up to least_digits and none beyond.
void TEXT_APPEND_DECIMAL(TEXT79& text, int64_t number, int least_digits = 1);
