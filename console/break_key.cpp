#include "console/break_key.h"

#include "console/screen.h"
#include "seam/seam.h"

namespace {

// The status of the break key itself; SIGTERM and SIGHUP end with their own
// statuses, which say what happened, and write nothing.
constexpr int BREAK_KEY_STATUS = 255;

}  // namespace

void ACT_ON_BREAK() {
    const int status = TAKE_PENDING_BREAK();
    if (status == 0) return;
    TERMINAL_DISCARD_TYPEAHEAD();
    if (status == BREAK_KEY_STATUS) {
        WRITE_TEXT("^C");
        WRITE_LINE_END();
    }
    END_PROGRAM(status);
}
