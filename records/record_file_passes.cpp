#include "records/record_file_passes.h"

#include <cerrno>

#include "console/keyboard.h"
#include "console/report_error.h"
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

// Editors and tools leave blank lines, blanks or NUL padding after the end
// record; such a line holds no record.
bool is_filler(TEXT79 line) {
    for (int position = 1; position <= line.length; ++position) {
        const char character = TEXT_AT(line, position);
        if (character != ' ' && character != '\t' && character != '\0') return false;
    }
    return true;
}

// The next line that holds a record; false at the end of the data. A last
// line without a line end is a record too, and one empty line at the very end
// is only the file's last line end.
bool read_record(RECORD_SOURCE& source, TEXT79& record) {
    for (;;) {
        if (!READ_RECORD_LINE(source, record)) return false;
        if (END_RECORD_REACHED() && is_filler(record)) continue;
        return !(record.length == 0 && RECORD_DATA_ENDED(source));
    }
}

// Hands every record line to the burn or the verify, each as soon as it has
// been read. first_line_written: the first "READING" line is on the screen
// already. Returns true when a verify found any byte that differs.
bool RUN_PASS(RECORD_SOURCE& source, PASS pass, bool first_line_written = false) {
    bool failed = false;
    START_RECORD_PASS();
    for (bool first = true;; first = false) {
        if (!(first && first_line_written)) WRITE_LINE("READING JEDEC INPUT RECORD ......");
        TEXT79 record;
        if (!read_record(source, record)) {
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

void WRITE_NOTHING_WRITTEN_AND_END(bool records_too_long) {
    WRITE_TEXT("Nothing was written to the chip");
    if (records_too_long) {
        WRITE_TEXT("; earom --write FILE takes records of up to 255 bytes.");
    } else {
        WRITE_TEXT(".");
    }
    WRITE_LINE_END();
    END_PROGRAM(FAULT_STATUS);
}

// Reads a named file through with the burn's own rules before the first
// write: a record that would end the burn ends the program here, shown as the
// burn shows it, so that the chip is never left half old, half new. The
// burn's first "READING" line comes first, as the reading starts; a good
// file then shows nothing more until it is burned from its first line.
void CHECK_BEFORE_BURN(RECORD_SOURCE& source) {
    WRITE_LINE("READING JEDEC INPUT RECORD ......");
    if (!HOLD_RECORD_FILE(source)) {
        WRITE_LINE("THE FILE IS LONGER THAN 16 MB, TOO LONG FOR A RECORD FILE.");
        WRITE_NOTHING_WRITTEN_AND_END(false);
    }
    START_RECORD_PASS();
    TEXT79 record;
    while (read_record(source, record)) {
        RECORD_FAULT fault;
        CHECK_RECORD_FOR_BURN(record, fault);
        if (!fault.FOUND) continue;
        WRITE_LINE("JEDEC RECORD READ IN AS");
        WRITE_TEXT(">>");
        WRITE_TEXT(record);
        WRITE_TEXT("<<");
        WRITE_LINE_END();
        SHOW_RECORD_FAULT(record);
        WRITE_LINE(fault.MESSAGE);
        WRITE_NOTHING_WRITTEN_AND_END(fault.BYTE_COUNT > MOST_BYTES_IN_RECORD);
    }
    REWIND_RECORD_SOURCE(source);
}

}  // namespace

bool BURN_FILE(TEXT79 name, bool name_was_cut) {
    if (name.length == 0 && !name_was_cut) {
        name = ASK_FOR_NAME();
        name_was_cut = LAST_LINE_WAS_CUT();
    }
    RECORD_SOURCE source;
    if (!OPEN_FOR_PASS(name, name_was_cut, source)) return false;
    // The operator's records are burned one at a time, as they are typed.
    const bool checked = source.file >= 0;
    if (checked) CHECK_BEFORE_BURN(source);
    RUN_PASS(source, PASS::BURN, checked);
    CLOSE_RECORD_SOURCE(source);
    return true;
}

void BURN_OPERATOR_RECORDS() {
    RECORD_SOURCE source;
    OPEN_RECORD_SOURCE(TEXT79(), source);
    RUN_PASS(source, PASS::BURN);
    CLOSE_RECORD_SOURCE(source);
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
