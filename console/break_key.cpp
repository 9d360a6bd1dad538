#include "console/break_key.h"

#include "console/window.h"
#include "seam/seam.h"

namespace {

int PROGRESS_ROW = 0;

// As wide as any progress text (batch/progress_text.h).
constexpr char PROGRESS_BLANKS[] = "                                    ";

}  // namespace

void NOTE_PROGRESS_ROW(int row) { PROGRESS_ROW = row; }

void ACT_ON_BREAK() {
    const int status = TAKE_PENDING_BREAK();
    if (status == 0) return;
    TERMINAL_DISCARD_TYPEAHEAD();
    // SIGTERM and SIGHUP end with their own statuses, which say what
    // happened, and write nothing.
    if (status == BREAK_KEY_STATUS) {
        if (PROGRESS_ROW != 0) {
            MOVE_CURSOR(1, PROGRESS_ROW);
            WINDOW_PUT_TEXT(PROGRESS_BLANKS);
            MOVE_CURSOR(1, PROGRESS_ROW);
            PROGRESS_ROW = 0;
        }
        WINDOW_PUT_TEXT("^C");
        WINDOW_PUT_LINE_END();
    }
    END_PROGRAM(status);
}
