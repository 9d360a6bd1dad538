/*
 * Puts shared state back to its starting values in one function, and in the other sets up the 8255
 * and picks the run by argument count: the menu for none, a burn for one, a usage error for more.
 * START_UP may not return, so each branch has to end the process itself.
 */
#include "app/startup.h"

#include <cstring>

#include "app/main_menu.h"
#include "batch/chip_operations.h"
#include "batch/report_lines.h"
#include "console/break_key.h"
#include "console/keyboard.h"
#include "seam/program_names.h"
#include "console/output_failure.h"
#include "console/screen.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "hardware/ready_wait.h"
#include "records/jedec_record.h"
#include "records/record_file_passes.h"
#include "records/record_source.h"
#include "seam/seam.h"

TEXT79 FILE_NAME;

// Every value kept from one call to the next, of every unit above the seam
// (docs/hacking.md lists them): a new one is reset here.
void RESET_PROGRAM_WIDE_VALUES() {
    INITIALIZE_CONSOLE();
    RESET_KEYBOARD();
    SET_PROGRAM_NAME(EAROM_PROGRAM_NAME);
    RESET_CELL_ACCESS();
    RESET_READY_WAIT();
    START_RECORD_PASS();
    RESET_RECORD_SOURCE();
    static batch::LinesReport plain_lines(EAROM_PROGRAM_NAME);
    // The static is constructed on the first call only, so this assignment is what gives later
    // calls a fresh report. Its address stays valid after the return, as the installed pointer
    // needs.
    plain_lines = batch::LinesReport(EAROM_PROGRAM_NAME);  // no progress line drawn
    batch::install_report(&plain_lines);
    NOTE_PROGRESS_ROW(0);
    RESET_BREAK_HOLD();
    FILE_NAME = TEXT79();
    batch::forget_loaded_file();
}

void START_UP(int argument_count, const char* first_argument) {
    WRITE_TEXT("Initializing 8255 .................");
    WRITE_LINE_END();
    WRITE_8255('D', MODE_ALL_OUTPUTS);
    WRITE_TEXT("Initialize complete................");
    WRITE_LINE_END();
    FILE_NAME = TEXT79();

    if (argument_count >= 2) {
        SET_TEXT_COLOR(0);
        SET_TEXT_BACKGROUND(7);
        WRITE_TEXT("Too many parameters passed, check parameters input.");
        WRITE_LINE_END();
        RESTORE_NORMAL_ATTRIBUTE();
        SET_TEXT_COLOR(0x8F);
        WRITE_TEXT("Hit enter to exit program.");
        WRITE_LINE_END();
        RESTORE_NORMAL_ATTRIBUTE();
        WAIT_FOR_ENTER();
        END_PROGRAM(USAGE_STATUS);
    }
    // Control must not come back from the menu: without an argument, first_argument means nothing,
    // yet strcmp would read it.
    if (argument_count == 0) MAIN_MENU();

    // "-" is standard input, read as the keyboard's records are ("./-" names a file called -).
    if (std::strcmp(first_argument, "-") == 0) {
        BURN_OPERATOR_RECORDS();
        END_PROGRAM(DONE_STATUS);
    }
    FILE_NAME = TEXT79(first_argument);
    // Measured on the argument itself; a name of exactly CAPACITY characters counts as whole.
    const bool name_was_cut = std::strlen(first_argument) > TEXT79::CAPACITY;
    END_PROGRAM(BURN_FILE(FILE_NAME, name_was_cut) ? DONE_STATUS : FAULT_STATUS);
}
