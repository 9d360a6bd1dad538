#include "console/keyboard.h"

#include "console/break_key.h"
#include "console/screen.h"
#include "seam/seam.h"

namespace {

// Whether the line typed last had more than the 79 characters kept.
bool LINE_WAS_CUT = false;

bool is_control(int key) { return key < 0x20 || key == 0x7F; }

// Reads keys until Enter, echoing what is taken. For data, a Ctrl-Z ends the
// data: it is echoed as ^Z, and the rest of its line is ignored up to the Enter.
// Returns true when the data ended with this line.
bool read_typed(bool keep_control_characters, TEXT79& kept) {
    int typed = 0;
    LINE_WAS_CUT = false;
    bool data_ended = false;
    kept = TEXT79();
    for (;;) {
        ACT_ON_BREAK();
        const int key = TERMINAL_READ_KEY();
        ACT_ON_BREAK();
        if (key == KEY_CODE_ENTER) {
            LINE_WAS_CUT = typed > TEXT79::CAPACITY;
            WRITE_LINE_END();
            return data_ended;
        }
        if (key == KEY_CODE_INPUT_ENDED) {
            WRITE_LINE_END();
            if (keep_control_characters) return true;
            // An operator's input that has ended can answer no prompt again.
            WRITE_LINE("END OF OPERATOR INPUT.");
            END_PROGRAM(1);
        }
        if (data_ended) continue;
        if (keep_control_characters && key == CTRL_Z) {
            WRITE_TEXT("^Z");
            data_ended = true;
            continue;
        }
        if (key == KEY_CODE_BACKSPACE) {
            if (typed > 0) {
                if (typed <= TEXT79::CAPACITY) --kept.length;
                --typed;
                ERASE_LAST_CHARACTER();
            }
            continue;
        }
        if (key > 0xFF) continue;  // KEY_CODE_OTHER, KEY_CODE_NONE
        if (is_control(key) && !keep_control_characters) continue;
        if (typed >= MOST_CHARACTERS_TYPED) continue;
        ++typed;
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

TYPED_DATA_LINE READ_DATA_LINE() {
    TYPED_DATA_LINE line;
    line.data_ended = read_typed(true, line.text);
    return line;
}
