// Writing on the 80 x 25 text window (console/window.h): each write first acts
// on a pending break, then hands the changed window to the terminal.
#pragma once

#include <cstdint>

#include "console/text79.h"
#include "console/window.h"

void WRITE_TEXT(TEXT79 text);
void WRITE_CHAR(char character);
void WRITE_NUMBER(int32_t number);
void WRITE_LINE_END();
// The text followed by a line end.
void WRITE_LINE(TEXT79 text);

void CLEAR_SCREEN();
