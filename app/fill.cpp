#include "app/fill.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "hardware/earom_cells.h"
#include "hextext/hex_conversions.h"

void FILL_EAROM() {
    WRITE_LINE("INPUT HEX DATA TO FILL EAROM WITH. ( TWO DIGITS MAX )");
    const int16_t value = CONVERT_TO_INT(READ_LINE());
    // A value that no cell can hold would be written as its low byte and then
    // blamed on the chip: refuse it before the chip is touched.
    if (value < 0 || value > 0xFF) {
        WRITE_LINE("FILL VALUE MUST BE 00 TO FF, Enter to continue.......");
        WAIT_FOR_ENTER();
        return;
    }
    for (EAROM_ADDRESS address = 0; address < EAROM_SIZE; ++address) WRITE_AND_READ_BACK(address, value);
}
