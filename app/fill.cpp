#include "app/fill.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "hardware/earom_cells.h"
#include "hextext/hex_conversions.h"

namespace {

// Every character a hexadecimal digit (an empty line is: it fills with 00).
bool ALL_HEX_DIGITS(TEXT79 text) {
    for (int position = 1; position <= text.length; ++position) {
        if (HEX_DIGIT_VALUE(TEXT_AT(text, position)) < 0) return false;
    }
    return true;
}

}  // namespace

void FILL_EAROM() {
    WRITE_LINE("INPUT HEX DATA TO FILL EAROM WITH. ( TWO DIGITS MAX )");
    const TEXT79 typed = READ_LINE();
    const int16_t value = CONVERT_TO_INT(typed);
    // A value that no cell can hold would be written as its low byte and then
    // blamed on the chip, and a typo (a stray letter, a trailing blank) would
    // overwrite all 2048 cells with some other value: refuse both before the
    // chip is touched.
    if (!ALL_HEX_DIGITS(typed) || value < 0 || value > 0xFF) {
        WRITE_LINE("FILL VALUE MUST BE 00 TO FF, Enter to continue.......");
        WAIT_FOR_ENTER();
        return;
    }
    for (EAROM_ADDRESS address = 0; address < EAROM_SIZE; ++address) WRITE_AND_READ_BACK(address, value);
}
