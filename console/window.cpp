#include "console/window.h"

#include <cstring>

#include "console/output_failure.h"

namespace {

// The cursor starts valid even before INITIALIZE_CONSOLE has blanked the screen.
SCREEN_IMAGE screen{{}, 1, 1};
uint8_t attribute = NORMAL_ATTRIBUTE_AT_START;
uint8_t normal_attribute = NORMAL_ATTRIBUTE_AT_START;

void blank_row(int row) {
    for (SCREEN_CELL& cell : screen.cells[row - 1]) cell = SCREEN_CELL{' ', attribute};
}

// Every row blank in the current attribute: the first one cell by cell, the
// others copies of it.
void blank_screen() {
    blank_row(1);
    for (int row = 2; row <= SCREEN_ROWS; ++row) std::memcpy(screen.cells[row - 1], screen.cells[0], sizeof screen.cells[0]);
}

// Cursor to the next row; below the last row the window scrolls up and the new
// bottom row is blank in the current attribute.
void next_row() {
    if (screen.cursor_row < SCREEN_ROWS) {
        ++screen.cursor_row;
        return;
    }
    std::memmove(screen.cells[0], screen.cells[1], sizeof screen.cells[0] * (SCREEN_ROWS - 1));
    blank_row(SCREEN_ROWS);
}

// The model to the terminal; an output that takes no more ends the run here.
void show() {
    TERMINAL_SHOW(screen);
    END_IF_OUTPUT_FAILED();
}

void put_character(char character) {
    const uint8_t code = static_cast<uint8_t>(character);
    screen.cells[screen.cursor_row - 1][screen.cursor_column - 1] = SCREEN_CELL{code, attribute};
    TERMINAL_PUT_CHARACTER(code);
    if (++screen.cursor_column > SCREEN_COLUMNS) {
        screen.cursor_column = 1;
        next_row();
    }
}

}  // namespace

void INITIALIZE_CONSOLE() {
    normal_attribute = NORMAL_ATTRIBUTE_AT_START & 0x7F;
    attribute = normal_attribute;
    blank_screen();
    screen.cursor_column = 1;
    screen.cursor_row = 1;
}

void WINDOW_PUT_TEXT(TEXT79 text) {
    for (int i = 0; i < text.length; ++i) put_character(text.characters[i]);
    show();
}

void WINDOW_PUT_LINE_END() {
    screen.cursor_column = 1;
    next_row();
    TERMINAL_PUT_LINE_END();
    show();
}

void WINDOW_CLEAR() {
    blank_screen();
    screen.cursor_column = 1;
    screen.cursor_row = 1;
    show();
}

void MOVE_CURSOR(int column, int row) {
    if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS) return;
    screen.cursor_column = column;
    screen.cursor_row = row;
    show();
}

void SET_TEXT_COLOR(uint8_t color) {
    // A colour with any high bit set means "this colour, blinking".
    if ((color & 0xF0) != 0) color = static_cast<uint8_t>((color & 0x0F) | 0x80);
    attribute = static_cast<uint8_t>((attribute & 0x70) | color);
}

void SET_TEXT_BACKGROUND(uint8_t color) {
    attribute = static_cast<uint8_t>((attribute & 0x8F) | ((color & 0x07) << 4));
}

void RESTORE_NORMAL_ATTRIBUTE() { attribute = normal_attribute; }

void ERASE_LAST_CHARACTER() {
    if (screen.cursor_column > 1) {
        --screen.cursor_column;
    } else if (screen.cursor_row > 1) {
        --screen.cursor_row;
        screen.cursor_column = SCREEN_COLUMNS;
    } else {
        return;
    }
    screen.cells[screen.cursor_row - 1][screen.cursor_column - 1] = SCREEN_CELL{' ', attribute};
    show();
}

const SCREEN_IMAGE& CURRENT_SCREEN() { return screen; }
uint8_t CURRENT_ATTRIBUTE() { return attribute; }
