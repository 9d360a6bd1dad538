/*
 * Draws the menu, reads one answer and runs the operation chosen, over and over until the program
 * ends. The operations return here when they are done, and the next pass clears the screen and
 * draws the menu again. Burn, examine and fill are followed by a beep from this loop; verify is
 * not.
 */
#include "app/main_menu.h"

#include "app/examine.h"
#include "app/fill.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/tones.h"
#include "seam/seam.h"
#include "records/record_file_passes.h"

namespace {

void SHOW_MENU() {
    CLEAR_SCREEN();
    MOVE_CURSOR(20, 8);
    WRITE_LINE("ENTER CHOICE OF FUNCTION DESIRED.");
    MOVE_CURSOR(10, 12);
    WRITE_LINE("A : To burn EAROM from jedec file input.");
    MOVE_CURSOR(10, 14);
    WRITE_LINE("B : To verify an EAROM already burned from a file.");
    MOVE_CURSOR(10, 16);
    WRITE_LINE("C : To single step through an EAROM.");
    MOVE_CURSOR(10, 18);
    WRITE_LINE("D : To fill an EAROM with a user input byte value.");
    MOVE_CURSOR(10, 20);
    WRITE_LINE("Q : TO QUIT PROGRAM.");
}

}  // namespace

void MAIN_MENU() {
    for (;;) {
        SHOW_MENU();
        MOVE_CURSOR(30, 22);
        switch (READ_ANSWER()) {
            case 'A':
            case 'a':
                BURN_FILE("", false);
                BEEP(500, 2);
                break;
            case 'B':
            case 'b':
                VERIFY_FILE();
                break;
            case 'C':
            case 'c':
                EXAMINE_EAROM();
                BEEP(500, 2);
                break;
            case 'D':
            case 'd':
                FILL_EAROM();
                BEEP(500, 2);
                break;
            case 'Q':
            case 'q':
                BEEP(2000, 1);
                // There is no break after this call: END_PROGRAM must not return, or Q would run
                // on into the default case.
                END_PROGRAM(DONE_STATUS);
            default:
                // No Enter is awaited: the menu comes back after the low tone
                // and a silent second.
                WRITE_LINE("INVALID ENTRY, Enter to continue.......");
                // The tone sounds from here to STOP_TONE, so the pause between them sets its
                // length: 800 ms.
                START_TONE(35);
                PAUSE_MS(800);
                STOP_TONE();
                PAUSE_MS(1000);
                break;
        }
    }
}
