/*
 * Takes pending breaks and either ends the program or keeps the status for later. The hold flag,
 * the kept status and the progress row are shared by the whole program, so a hold affects every
 * caller of ACT_ON_BREAK.
 */
#include "console/break_key.h"

#include "console/window.h"
#include "seam/seam.h"

namespace {

int PROGRESS_ROW = 0;
bool BREAK_HELD = false;
int KEPT_BREAK = 0;

// As wide as any progress text (batch/progress_text.h).
constexpr char PROGRESS_BLANKS[] = "                                    ";

}  // namespace

void NOTE_PROGRESS_ROW(int row) { PROGRESS_ROW = row; }

void HOLD_BREAK(bool held) {
    BREAK_HELD = held;
    if (held) KEPT_BREAK = 0;
}

void RESET_BREAK_HOLD() {
    BREAK_HELD = false;
    KEPT_BREAK = 0;
}

int BREAK_KEPT() {
    // Polls as well, so a break that came since the last ACT_ON_BREAK is noticed here.
    if (BREAK_HELD && KEPT_BREAK == 0) KEPT_BREAK = TAKE_PENDING_BREAK();
    return KEPT_BREAK;
}

namespace {

[[noreturn]] void END_AFTER_BREAK(int status) {
    TERMINAL_DISCARD_TYPEAHEAD();
    // SIGTERM and SIGHUP end with their own statuses, which say what
    // happened, and write nothing.
    if (status == BREAK_KEY_STATUS) {
        if (PROGRESS_ROW != 0) {
            // Written straight to the window: WRITE_TEXT would call ACT_ON_BREAK and could enter
            // this ending again.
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

}  // namespace

void ACT_ON_BREAK() {
    // With a break already kept, control falls through to the ordinary ending.
    if (BREAK_HELD && KEPT_BREAK == 0) {
        KEPT_BREAK = TAKE_PENDING_BREAK();
        return;
    }
    const int status = TAKE_PENDING_BREAK();
    if (status != 0) END_AFTER_BREAK(status);
}

void END_AFTER_KEPT_BREAK() {
    const int status = KEPT_BREAK;
    BREAK_HELD = false;
    KEPT_BREAK = 0;
    if (status != 0) END_AFTER_BREAK(status);
}
