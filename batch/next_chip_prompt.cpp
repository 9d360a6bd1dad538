#include "batch/next_chip_prompt.h"

#include <string>

#include "seam/seam.h"

namespace batch {
namespace {

void put_text(const std::string& text) {
    for (const char c : text) TERMINAL_PUT_CHARACTER(static_cast<uint8_t>(c));
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

NextChip ask_for_next_chip(int chips_done) {
    put_text("chip " + std::to_string(chips_done) +
             " done; insert the next chip and press Enter, or q and Enter to end ");
    std::string typed;
    for (;;) {
        const int key = TERMINAL_READ_KEY();
        if (key == KEY_CODE_NONE) {
            const int status = TAKE_PENDING_BREAK();
            if (status == 0) continue;
            // The question stands on the controlling terminal, whose line
            // discipline has echoed the key as ^C already: only the line ends.
            TERMINAL_PUT_LINE_END();
            return {false, status == BREAK_KEY_STATUS ? 0 : status};
        }
        if (key == KEY_CODE_INPUT_ENDED || key == KEY_CODE_LINE_WITHOUT_END) {
            TERMINAL_PUT_LINE_END();
            return {false, 0};
        }
        if (key == KEY_CODE_ENTER) {
            TERMINAL_PUT_LINE_END();
            const std::string answer = trimmed(typed);
            if (answer.empty()) return {true, 0};
            if (answer == "q" || answer == "Q") return {false, 0};
            typed.clear();
            put_text("Enter alone for the next chip, or q and Enter to end ");
            continue;
        }
        if (key == KEY_CODE_BACKSPACE) {
            if (!typed.empty()) typed.pop_back();
            continue;
        }
        if (key >= 0x20 && key < 0x7F) {
            typed += static_cast<char>(key);
            TERMINAL_PUT_CHARACTER(static_cast<uint8_t>(key));
        } else if (key == KEY_CODE_TEXT || (key >= 0x80 && key < 0x100)) {
            typed += '?';  // not q: asked again
        }
    }
}

}  // namespace batch
