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
