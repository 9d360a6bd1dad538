#include "console/report_error.h"

#include "console/screen.h"
#include "platform/seam.h"

void REPORT_ERROR(TEXT79 message) {
    WRITE_LINE(message);
    END_PROGRAM(FATAL_REPORT_STATUS);
}
