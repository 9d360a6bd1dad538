/*
 * Writes a last message through screen.h and ends the program; a pending break acted on there can
 * end it first, with its own status.
 */
#include "console/report_error.h"

#include "console/screen.h"
#include "seam/seam.h"

void REPORT_ERROR(TEXT79 message) {
    WRITE_LINE(message);
    END_PROGRAM(FAULT_STATUS);
}

void REPORT_RUNTIME_ERROR(int error_number, TEXT79 place) {
    TEXT79 heading = "Runtime error ";
    TEXT_APPEND_DECIMAL(heading, error_number, 3);  // leading zeros included
    WRITE_TEXT(heading);
    WRITE_TEXT(" at ");
    WRITE_TEXT(place);
    WRITE_LINE_END();
    END_PROGRAM(error_number);
}
