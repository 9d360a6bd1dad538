#include "console/text79.h"

char TEXT_AT(TEXT79 text, int position) {
    if (position < 1 || position > text.length) return '\0';
    return text.characters[position - 1];
}

TEXT79 TEXT_PART(TEXT79 text, int first, int count) {
    TEXT79 part;
    for (int position = first; position < first + count; ++position) {
        if (position >= 1 && position <= text.length) TEXT_APPEND(part, text.characters[position - 1]);
    }
    return part;
}

void TEXT_APPEND(TEXT79& text, char character) {
    if (text.length < TEXT79::CAPACITY) text.characters[text.length++] = character;
}

TEXT79 TEXT_JOIN(TEXT79 a, TEXT79 b) {
    for (int i = 0; i < b.length; ++i) TEXT_APPEND(a, b.characters[i]);
    return a;
}

bool TEXT_EQUAL(TEXT79 a, TEXT79 b) {
    if (a.length != b.length) return false;
    for (int i = 0; i < a.length; ++i) {
        if (a.characters[i] != b.characters[i]) return false;
    }
    return true;
}
