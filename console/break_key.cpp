#include "console/break_key.h"

#include "console/screen.h"
#include "seam/seam.h"

void ACT_ON_BREAK() {
    const int status = TAKE_PENDING_BREAK();
    if (status == 0) return;
    TERMINAL_DISCARD_TYPEAHEAD();
    WRITE_TEXT("^C");
    WRITE_LINE_END();
    END_PROGRAM(status);
}
