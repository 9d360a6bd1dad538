/*
 * Asks for a start and an end address in hex and for a display mode, then shows that range of the
 * EAROM on the screen. EXAMINE_EAROM runs the dialogue; a refused range either starts the
 * questions again or leaves, and an accepted one goes to DISPLAY_RANGE, which does the reading and
 * the pausing. No cell is read before both addresses have passed the check.
 */
#include "app/examine.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "hardware/earom_cells.h"
#include "hextext/hex_conversions.h"

namespace {

constexpr int LINES_PER_SCREEN = 16;
constexpr EAROM_ADDRESS HIGHEST_ADDRESS = EAROM_LAST_ADDRESS;

enum class MODE { SINGLE_STEP, BLOCKS };

MODE ASK_FOR_MODE() {
    for (;;) {
        WRITE_LINE(" Single Step or Display 16 Byte Blocks ?");
        WRITE_LINE(" Enter   S (single-step)   or   B (block-mode)");
        const char answer = READ_ANSWER();
        if (answer == 'S' || answer == 's') return MODE::SINGLE_STEP;
        if (answer == 'B' || answer == 'b') return MODE::BLOCKS;
        WRITE_LINE(" Input an 'S' or 'B' only you idiot ....... ");
    }
}

void SHOW_ADDRESS_LINE(EAROM_ADDRESS address, int data) {
    WRITE_TEXT(" ADDRESS = >");
    WRITE_NUMBER(address);
    WRITE_TEXT("<  DATA = >");
    WRITE_NUMBER(data);
    WRITE_TEXT("<    HEX DATA = ");
    WRITE_TEXT(CONVERT_TO_HEX(data));
    WRITE_TEXT("    HEX ADDR = ");
    WRITE_TEXT(CONVERT_TO_HEX(address));
    WRITE_LINE_END();
}

// Needs start no larger than end and end within the chip, which EXAMINE_EAROM has checked. In
// block mode 0 to 10 hex is 17 cells: 16 lines, a pause and a cleared screen, then one line that
// stays up above the caller's closing message.
void DISPLAY_RANGE(EAROM_ADDRESS start, EAROM_ADDRESS end, MODE mode) {
    CLEAR_SCREEN();
    int lines = 0;
    for (EAROM_ADDRESS address = start; address <= end; ++address) {
        SHOW_ADDRESS_LINE(address, READ_EAROM(address));
        ++lines;
        if (lines == LINES_PER_SCREEN || mode == MODE::SINGLE_STEP) {
            if (mode == MODE::SINGLE_STEP) {
                // Comes after the read and before the wait, so that the address on the chip is the
                // one shown until Enter is pressed.
                HOLD_ON_CHIP(address);
                WRITE_LINE("Data and addr on chip, Enter to display next address.");
            } else {
                WRITE_LINE("Enter to display next 16 addresses.");
            }
            WAIT_FOR_ENTER();
            CLEAR_SCREEN();
            lines = 0;
        }
    }
}

}  // namespace

void EXAMINE_EAROM() {
    for (;;) {
        CLEAR_SCREEN();
        MOVE_CURSOR(10, 20);
        WRITE_LINE(" Enter starting hex address to read EAROM.");
        const TEXT79 start_text = READ_LINE();
        WRITE_LINE(" Enter ending hex address to read EAROM.");
        const TEXT79 end_text = READ_LINE();
        const MODE mode = ASK_FOR_MODE();

        // Converted only now, so any warnings follow the mode question. Each
        // address is then checked as typed, whole: cut to 16 bits, a start of
        // 10000 would show cell 0, and an end of 8000 would fall below 0.
        CONVERT_TO_INT(start_text);
        CONVERT_TO_INT(end_text);
        const EAROM_ADDRESS start = WHOLE_HEX_VALUE(start_text);
        const EAROM_ADDRESS end = WHOLE_HEX_VALUE(end_text);
        // Once start is no larger than end, testing end alone bounds both.
        if (start > end || end > HIGHEST_ADDRESS) {
            if (start > end) {
                WRITE_LINE("ERROR, STARTING ADDRESS LARGER THAN ENDING ADDRESS.");
            } else {
                WRITE_LINE("ERROR, ENDING ADDRESS LARGER THAN MAX ROM SIZE.");
            }
            WRITE_LINE("Enter an 'A' to reenter addresses, Enter a 'Q' to quit.");
            const char answer = READ_ANSWER();
            if (answer == 'A' || answer == 'a') continue;
            // Any answer but A leaves, not only Q.
            return;
        }

        DISPLAY_RANGE(start, end, mode);
        WRITE_LINE(" Hit Enter to return to menu.");
        WAIT_FOR_ENTER();
        return;
    }
}
