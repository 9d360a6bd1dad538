#include "records/record_file_passes.h"

#include <cerrno>

#include "console/keyboard.h"
#include "console/screen.h"
#include "records/jedec_record.h"
#include "records/record_source.h"
#include "seam/seam.h"

namespace {

enum class PASS { BURN, VERIFY };

TEXT79 ASK_FOR_NAME() {
    WRITE_LINE("INPUT NAME OF FILE FOR CODE, INCLUDE PATH.");
    return READ_LINE();
}

// Opens the source, or reports why it cannot be opened and waits for Enter.
// A name cut to 79 characters could name some other file: it is not opened.
bool OPEN_FOR_PASS(TEXT79 name, bool name_was_cut, RECORD_SOURCE& source) {
    const int error_number = name_was_cut ? ENAMETOOLONG : OPEN_RECORD_SOURCE(name, source);
    if (error_number == 0) return true;
    WRITE_TEXT("File not found, try again. IOResult = ");
    WRITE_NUMBER(error_number);
    WRITE_LINE_END();
    // The same words whatever the cause: the system's own reason tells an
    // operator whose file exists what to fix.
    WRITE_LINE(ERROR_NUMBER_TEXT(error_number));
    WRITE_LINE("PRESS ENTER TO restart program.");
    WAIT_FOR_ENTER();
    return false;
}

// Hands every record line to the burn or the verify, each as soon as it has
// been read; a last line without a line end is a record too, and one empty
// line at the very end is only the file's last line end. Returns true when a
// verify found any byte that differs.
bool RUN_PASS(RECORD_SOURCE& source, PASS pass) {
    bool failed = false;
    for (;;) {
        WRITE_LINE("READING JEDEC INPUT RECORD ......");
        TEXT79 record;
        if (!READ_RECORD_LINE(source, record) || (record.length == 0 && RECORD_DATA_ENDED(source))) {
            WRITE_LINE("**********  E O F   Code   Reached  *********");
            return failed;
        }
        WRITE_LINE("JEDEC RECORD READ IN AS");
        WRITE_TEXT(">>");
        WRITE_TEXT(record);
        WRITE_TEXT("<<");
        WRITE_LINE_END();
        if (pass == PASS::BURN) {
            BURN_RECORD(record);
        } else {
            bool mismatch = false;
            VERIFY_RECORD(record, mismatch);
            if (mismatch) failed = true;
        }
    }
}

}  // namespace

bool BURN_FILE(TEXT79 name, bool name_was_cut) {
    if (name.length == 0 && !name_was_cut) {
        name = ASK_FOR_NAME();
        name_was_cut = LAST_LINE_WAS_CUT();
    }
    RECORD_SOURCE source;
    if (!OPEN_FOR_PASS(name, name_was_cut, source)) return false;
    RUN_PASS(source, PASS::BURN);
    CLOSE_RECORD_SOURCE(source);
    return true;
}

void VERIFY_FILE() {
    const TEXT79 name = ASK_FOR_NAME();
    RECORD_SOURCE source;
    if (!OPEN_FOR_PASS(name, LAST_LINE_WAS_CUT(), source)) return;
    const bool failed = RUN_PASS(source, PASS::VERIFY);
    CLOSE_RECORD_SOURCE(source);

    CLEAR_SCREEN();
    MOVE_CURSOR(10, 12);
    if (failed) {
        WRITE_LINE("    E R R O R S    O N   C O M P A R E , (You've got problems)");
    } else {
        WRITE_LINE("  N O    E R R O R S    O N    C O M P A R E .");
    }
    WRITE_LINE("");
    MOVE_CURSOR(10, 14);
    WRITE_LINE("  P R E S S   E N T E R   T O   C O N T I N U E .");
    WAIT_FOR_ENTER();
}
