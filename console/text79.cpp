/*
 * Reads and builds short texts; whatever is added goes through TEXT_APPEND, which holds the check
 * against the capacity.
 */
#include "console/text79.h"

char TEXT_AT(TEXT79 text, int position) {
    if (position < 1 || position > text.length) return '\0';
    return text.characters[position - 1];
}

TEXT79 TEXT_PART(TEXT79 text, int first, int count) {
    TEXT79 part;
    // Positions outside the text are skipped, not padded: first 0 and count 3 on "ABC" give "AB".
    for (int position = first; position < first + count; ++position) {
        if (position >= 1 && position <= text.length) TEXT_APPEND(part, text.characters[position - 1]);
    }
    return part;
}

void TEXT_APPEND(TEXT79& text, char character) {
    if (text.length < TEXT79::CAPACITY) text.characters[text.length++] = character;
}

void TEXT_APPEND_DECIMAL(TEXT79& text, int64_t number, int least_digits) {
    char reversed[20];
    int count = 0;
    // Unsigned, so that the most negative number has its digits too.
    uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    // Runs at least once, so 0 yields "0". For -7 with least_digits 3 it stores 7, 0, 0, which
    // come out reversed after the sign as "-007".
    do {
        reversed[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 || (count < least_digits && count < static_cast<int>(sizeof reversed)));
    if (number < 0) TEXT_APPEND(text, '-');
    while (count > 0) TEXT_APPEND(text, reversed[--count]);
}
