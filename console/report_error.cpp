#include "console/report_error.h"

#include "console/screen.h"
#include "seam/seam.h"

void REPORT_ERROR(TEXT79 message) {
    WRITE_LINE(message);
    END_PROGRAM(FATAL_REPORT_STATUS);
}

void REPORT_RUNTIME_ERROR(int error_number, TEXT79 place) {
    WRITE_TEXT("Runtime error ");
    // Three digits, leading zeros included.
    WRITE_CHAR(static_cast<char>('0' + error_number / 100 % 10));
    WRITE_CHAR(static_cast<char>('0' + error_number / 10 % 10));
    WRITE_CHAR(static_cast<char>('0' + error_number % 10));
    WRITE_TEXT(" at ");
    WRITE_TEXT(place);
    WRITE_LINE_END();
    END_PROGRAM(error_number);
}
