#include "app/fill.h"

#include <string>

#include "batch/progress_text.h"
#include "console/break_key.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "hardware/earom_cells.h"
#include "hextext/hex_conversions.h"
#include "seam/hex_digits.h"

namespace {

// The progress of the fill on the row where the cursor stands after the
// typed value, on a full-screen terminal only. The cursor is put back at the
// row's start after each drawing: a report written there covers the text,
// which is shorter than any report.
void SHOW_FILL_PROGRESS(int row, int done, uint64_t start_us) {
    const std::string text = batch::progress_text("fill", done, EAROM_CELLS, PLATFORM_NOW_US() - start_us);
    MOVE_CURSOR(1, row);
    WRITE_TEXT(text.c_str());
    MOVE_CURSOR(1, row);
    NOTE_PROGRESS_ROW(row);
}

void ERASE_FILL_PROGRESS(int row) {
    NOTE_PROGRESS_ROW(0);
    MOVE_CURSOR(1, row);
    WRITE_TEXT("                                    ");
    MOVE_CURSOR(1, row);
}

// Every character a hexadecimal digit (an empty line is: it fills with 00).
bool ALL_HEX_DIGITS(TEXT79 text) {
    for (int position = 1; position <= text.length; ++position) {
        if (hex_digit_value(TEXT_AT(text, position)) < 0) return false;
    }
    return true;
}

}  // namespace

void FILL_EAROM() {
    WRITE_LINE("INPUT HEX DATA TO FILL EAROM WITH. ( TWO DIGITS MAX )");
    const TEXT79 typed = READ_LINE();
    const int16_t value = CONVERT_TO_INT(typed);
    // A value that no cell can hold would be written as its low byte and then
    // blamed on the chip, and a typo (a stray letter, a trailing blank, a
    // digit too many) would overwrite all 2048 cells with some other value:
    // refuse them before the chip is touched. The value is taken whole, as
    // typed (10000 is not 00), and a line cut at its 79th character has
    // digits that were never read.
    if (!ALL_HEX_DIGITS(typed) || LAST_LINE_WAS_CUT() || WHOLE_HEX_VALUE(typed) > 0xFF) {
        WRITE_LINE("FILL VALUE MUST BE 00 TO FF, Enter to continue.......");
        WAIT_FOR_ENTER();
        return;
    }
    const bool show_progress = TERMINAL_IS_FULL_SCREEN();
    const int progress_row = CURRENT_SCREEN().cursor_row;
    const uint64_t start_us = PLATFORM_NOW_US();
    for (EAROM_ADDRESS address = 0; address < EAROM_CELLS; ++address) {
        if (show_progress && address % batch::PROGRESS_STEP == 0) SHOW_FILL_PROGRESS(progress_row, address, start_us);
        WRITE_AND_READ_BACK(address, value);
    }
    if (show_progress) ERASE_FILL_PROGRESS(progress_row);
}
