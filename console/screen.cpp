/*
 * Turns characters and numbers into a TEXT79 for the window; WRITE_NUMBER and WRITE_LINE get their
 * break check from WRITE_TEXT, so a break can fall between a line's text and its end.
 */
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
    TEXT79 text;
    TEXT_APPEND_DECIMAL(text, number);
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
