/*
 * Puts a question on the terminal and reads the answer key by key until Enter, the end of the
 * input or a break. The characters are gathered in a string, and the result holds either the
 * trimmed line or the status that explains its absence.
 */
#include "batch/typed_answer.h"

#include "seam/seam.h"

namespace batch {
namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // Enter alone or blanks alone give an empty line, which differs from no line at all.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void put_question(const std::string& text) {
    for (const char c : text) TERMINAL_PUT_CHARACTER(static_cast<uint8_t>(c));
}

TypedAnswer read_typed_answer() {
    std::string typed;
    for (;;) {
        const int key = TERMINAL_READ_KEY();
        if (key == KEY_CODE_NONE) {
            const int status = TAKE_PENDING_BREAK();
            // No key and no break pending: reading goes on, with what was typed so far kept.
            if (status == 0) continue;
            // The controlling terminal's line discipline has echoed the
            // break key as ^C already: only the line ends.
            TERMINAL_PUT_LINE_END();
            return {std::nullopt, status};
        }
        if (key == KEY_CODE_INPUT_ENDED || key == KEY_CODE_LINE_WITHOUT_END) {
            TERMINAL_PUT_LINE_END();
            return {std::nullopt, 0};
        }
        if (key == KEY_CODE_ENTER) {
            TERMINAL_PUT_LINE_END();
            return {trimmed(typed), 0};
        }
        if (key == KEY_CODE_BACKSPACE) {
            if (!typed.empty()) typed.pop_back();
            continue;
        }
        if (key >= 0x20 && key < 0x7F) {
            typed += static_cast<char>(key);
            TERMINAL_PUT_CHARACTER(static_cast<uint8_t>(key));
        } else if (key == KEY_CODE_TEXT || (key >= 0x80 && key < 0x100)) {
            // Marks the line instead of dropping the key, so that "y" followed by an accented
            // letter becomes "y?" and not a plain "y".
            typed += '?';  // no answer a question takes
        }
    }
}

}  // namespace batch
