// The 80 x 25 text window: the model of its cells, the cursor and the text
// attribute, and the writes into it. Nothing here looks at the break key: the
// screen's writes (console/screen.h) act on a pending break first, and the
// break's own echo is written here, so that writing it cannot take the break again.
#pragma once

#include <cstdint>

#include "console/text79.h"
#include "seam/seam.h"

inline constexpr uint8_t NORMAL_ATTRIBUTE_AT_START = 0x07;  // light grey on black

// A blank window, the cursor at column 1, row 1, the normal attribute current.
void INITIALIZE_CONSOLE();

// The characters at the cursor, which advances; at the end of a row the text
// goes on in column 1 of the next row, below the last row the window scrolls up.
void WINDOW_PUT_TEXT(TEXT79 text);
// The cursor to column 1 of the next row.
void WINDOW_PUT_LINE_END();
// Blanks in the current attribute, the cursor at column 1, row 1.
void WINDOW_CLEAR();

void MOVE_CURSOR(int column, int row);

void SET_TEXT_COLOR(uint8_t color);
void SET_TEXT_BACKGROUND(uint8_t color);
void RESTORE_NORMAL_ATTRIBUTE();

// Steps the cursor back over the last character written and blanks it (the
// echo of a deleted key).
void ERASE_LAST_CHARACTER();

const SCREEN_IMAGE& CURRENT_SCREEN();
uint8_t CURRENT_ATTRIBUTE();
