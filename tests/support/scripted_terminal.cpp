/*
 * Queues the script as plain numbers, in which characters, key codes and breaks keep the order
 * they were added, and plays it back one number a read. The bytes of typed texts wait in a second
 * queue and meet their keys by order alone. The functions after the class turn a screen image into
 * strings a test can compare, with rows and columns counted from 1.
 */
#include "tests/support/scripted_terminal.h"

#include <sstream>

namespace fakes {

ScriptedTerminal& ScriptedTerminal::type(const std::string& text) {
    // Read as unsigned, a byte above 7Fh stays positive: E9h is queued as 233, not -23.
    for (unsigned char c : text) keys_.push_back(c);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::key(int code) {
    keys_.push_back(code);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::type_text(const std::string& bytes, uint8_t shown_as) {
    TYPED_TEXT text{};
    text.length = uint8_t(bytes.size());
    for (size_t i = 0; i < bytes.size() && i < sizeof text.bytes; ++i) text.bytes[i] = bytes[i];
    text.shown_as = shown_as;
    texts_.push_back(text);
    keys_.push_back(KEY_CODE_TEXT);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::fail_output_at_line(int line_ends, int error) {
    failing_line_end_ = line_ends;
    output_error_ = error;
    return *this;
}

ScriptedTerminal& ScriptedTerminal::press_break(int exit_status) {
    // An exit status of 255 is queued as 1000h + 255 = 4351; read_key takes the mark off again.
    keys_.push_back(BREAK_MARK + exit_status);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::then_enter(long times) {
    enters_after_script_ = times;
    return *this;
}

int ScriptedTerminal::read_key() {
    if (at_line_start_) {
        if (keeps_screens) screens_at_reads.push_back(screen_);
        if (at_each_line_read) at_each_line_read();
    }
    // discard_typeahead empties the queue but leaves this count, so these Enters still come after
    // it.
    if (keys_.empty() && enters_after_script_ > 0) {
        --enters_after_script_;
        at_line_start_ = true;
        return KEY_CODE_ENTER;
    }
    if (keys_.empty()) return KEY_CODE_INPUT_ENDED;
    const int key = keys_.front();
    keys_.pop_front();
    if (key >= BREAK_MARK) {
        platform::note_break(key - BREAK_MARK);
        // The break uses up the line start, so the next read takes no second snapshot of the same
        // line.
        at_line_start_ = false;
        return KEY_CODE_NONE;
    }
    if (key == KEY_CODE_TEXT && !texts_.empty()) {
        typed_text_ = texts_.front();
        texts_.pop_front();
    }
    at_line_start_ = key == KEY_CODE_ENTER;
    return key;
}

std::string row_text(const SCREEN_IMAGE& screen, int row) {
    std::string text;
    for (const SCREEN_CELL& cell : screen.cells[row - 1]) text.push_back(char(cell.character));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string screen_text(const SCREEN_IMAGE& screen) {
    std::string text;
    int last = SCREEN_ROWS;
    while (last > 0 && row_text(screen, last).empty()) --last;
    for (int row = 1; row <= last; ++row) text += row_text(screen, row) + "\n";
    return text;
}

int column_of(const SCREEN_IMAGE& screen, int row, const std::string& text) {
    const std::string line = row_text(screen, row);
    const size_t at = line.find(text);
    // Offset 19 is column 20, which leaves 0 free for no match.
    return at == std::string::npos ? 0 : int(at) + 1;
}

bool menu_is_asking(const ScriptedTerminal& keyboard) {
    const SCREEN_IMAGE& screen = keyboard.screen();
    return column_of(screen, 8, "ENTER CHOICE OF FUNCTION DESIRED.") == 20 && screen.cursor_column == 30 &&
           screen.cursor_row == 22;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line: "a\n\n" gives "a" and "".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace fakes
