#include "console/screen.h"

#include "console/break_key.h"

void WRITE_TEXT(TEXT79 text) {
    ACT_ON_BREAK();
    WINDOW_PUT_TEXT(text);
}

void WRITE_CHAR(char character) {
    ACT_ON_BREAK();
    TEXT79 text;
    TEXT_APPEND(text, character);
    WINDOW_PUT_TEXT(text);
}

void WRITE_NUMBER(int32_t number) {
    char digits[12];
    int count = 0;
    int64_t rest = number < 0 ? -static_cast<int64_t>(number) : number;
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    TEXT79 text;
    if (number < 0) TEXT_APPEND(text, '-');
    while (count > 0) TEXT_APPEND(text, digits[--count]);
    WRITE_TEXT(text);
}

void WRITE_LINE_END() {
    ACT_ON_BREAK();
    WINDOW_PUT_LINE_END();
}

void WRITE_LINE(TEXT79 text) {
    WRITE_TEXT(text);
    WRITE_LINE_END();
}

void CLEAR_SCREEN() {
    ACT_ON_BREAK();
    WINDOW_CLEAR();
}
