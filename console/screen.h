// The 80 x 25 text window: writing at the cursor, line ends, clearing, cursor
// placement and the text attribute. The model is kept here and handed to the
// terminal after every change.
#pragma once

#include <cstdint>

#include "console/text79.h"
#include "seam/seam.h"

inline constexpr uint8_t NORMAL_ATTRIBUTE_AT_START = 0x07;  // light grey on black

// A blank window, the cursor at column 1, row 1, the normal attribute current.
void INITIALIZE_CONSOLE();

void WRITE_TEXT(TEXT79 text);
void WRITE_CHAR(char character);
void WRITE_NUMBER(int32_t number);
void WRITE_LINE_END();
// The text followed by a line end.
void WRITE_LINE(TEXT79 text);

void CLEAR_SCREEN();
void MOVE_CURSOR(int column, int row);

void SET_TEXT_COLOR(uint8_t color);
void SET_TEXT_BACKGROUND(uint8_t color);
void RESTORE_NORMAL_ATTRIBUTE();

// Steps the cursor back over the last character written and blanks it (the
// echo of a deleted key).
void ERASE_LAST_CHARACTER();

const SCREEN_IMAGE& CURRENT_SCREEN();
uint8_t CURRENT_ATTRIBUTE();
