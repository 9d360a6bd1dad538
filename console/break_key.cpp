#include "console/break_key.h"

#include "console/window.h"
#include "seam/seam.h"

void ACT_ON_BREAK() {
    const int status = TAKE_PENDING_BREAK();
    if (status == 0) return;
    TERMINAL_DISCARD_TYPEAHEAD();
    WINDOW_PUT_TEXT("^C");
    WINDOW_PUT_LINE_END();
    END_PROGRAM(status);
}
