#include "console/keyboard.h"

#include "console/break_key.h"
#include "console/output_failure.h"
#include "console/screen.h"
#include "seam/seam.h"

namespace {

// Whether the line typed last had more than the 79 characters kept.
bool LINE_WAS_CUT = false;

static_assert(LONGEST_INPUT_LINE == 16L * 1024 * 1024, "the message below says 16 MB");

bool is_control(int key) { return key < 0x20 || key == 0x7F; }

// Reads keys until Enter, echoing what is taken. For data, a Ctrl-Z ends the
// data: it is echoed as ^Z, and the rest of its line is ignored up to the Enter.
// Returns true when the data ended with this line.
// A character of several bytes (typed on the full screen) keeps all its bytes
// in the line, as the same text given on the command line would, and takes one
// cell of the screen; the 79 kept are counted in bytes.
bool read_typed(bool keep_control_characters, TEXT79& kept) {
    int typed = 0;                             // characters, each one cell on the screen
    int bytes = 0;                             // their bytes
    uint8_t widths[MOST_CHARACTERS_TYPED];     // the bytes of each character
    LINE_WAS_CUT = false;
    bool data_ended = false;
    kept = TEXT79();
    for (;;) {
        ACT_ON_BREAK();
        const int key = TERMINAL_READ_KEY();
        END_IF_OUTPUT_FAILED();  // the prompt written before the wait
        ACT_ON_BREAK();
        if (key == KEY_CODE_ENTER) {
            LINE_WAS_CUT = bytes > TEXT79::CAPACITY;
            WRITE_LINE_END();
            return data_ended;
        }
        if (key == KEY_CODE_INPUT_ENDED) {
            WRITE_LINE_END();
            if (keep_control_characters) return true;
            // An operator's input that has ended can answer no prompt again.
            WRITE_LINE("END OF OPERATOR INPUT.");
            END_PROGRAM(FAULT_STATUS);
        }
        if (key == KEY_CODE_LINE_WITHOUT_END) {
            WRITE_LINE_END();
            WRITE_LINE("NO LINE END IN 16 MB OF OPERATOR INPUT.");
            END_PROGRAM(FAULT_STATUS);
        }
        if (data_ended) continue;
        if (keep_control_characters && key == CTRL_Z) {
            WRITE_TEXT("^Z");
            data_ended = true;
            continue;
        }
        if (key == KEY_CODE_BACKSPACE) {
            if (typed > 0) {
                --typed;
                bytes -= widths[typed];
                if (bytes < kept.length) kept.length = static_cast<uint8_t>(bytes);
                ERASE_LAST_CHARACTER();
            }
            continue;
        }
        if (key == KEY_CODE_TEXT) {
            const TYPED_TEXT text = TERMINAL_TYPED_TEXT();
            if (typed >= MOST_CHARACTERS_TYPED || text.length < 1 || text.length > 4) continue;
            widths[typed++] = text.length;
            bytes += text.length;
            for (int i = 0; i < text.length; ++i) TEXT_APPEND(kept, text.bytes[i]);
            WRITE_CHAR(static_cast<char>(text.shown_as));
            continue;
        }
        if (key > 0xFF) continue;  // KEY_CODE_OTHER, KEY_CODE_NONE
        if (is_control(key) && !keep_control_characters) continue;
        if (typed >= MOST_CHARACTERS_TYPED) continue;
        widths[typed++] = 1;
        ++bytes;
        TEXT_APPEND(kept, static_cast<char>(key));
        WRITE_CHAR(static_cast<char>(key));
    }
}

}  // namespace

TEXT79 READ_LINE() {
    TEXT79 line;
    read_typed(false, line);
    return line;
}

char READ_ANSWER() {
    const TEXT79 line = READ_LINE();
    if (line.length > 0) return line.characters[0];
    READ_LINE();
    return '\r';
}

void WAIT_FOR_ENTER() { READ_LINE(); }

bool LAST_LINE_WAS_CUT() { return LINE_WAS_CUT; }

void RESET_KEYBOARD() { LINE_WAS_CUT = false; }

TYPED_DATA_LINE READ_DATA_LINE() {
    TYPED_DATA_LINE line;
    line.data_ended = read_typed(true, line.text);
    return line;
}
