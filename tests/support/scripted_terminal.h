// A terminal whose keyboard plays a script and which keeps what the program
// showed: the screen model, a transcript of the text written, and a snapshot
// of the screen each time the program starts reading a line.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "seam/backends.h"

namespace fakes {

class ScriptedTerminal final : public platform::Terminal {
public:
    // Keys of the script. A line is its characters and Enter.
    ScriptedTerminal& type(const std::string& text);
    ScriptedTerminal& line(const std::string& text) { return type(text).key(KEY_CODE_ENTER); }
    ScriptedTerminal& key(int code);
    // A character of several bytes, as the full-screen terminal hands it over.
    ScriptedTerminal& type_text(const std::string& bytes, uint8_t shown_as);
    // From the given line end on, the output takes nothing more (error is
    // what output_error reports then).
    ScriptedTerminal& fail_output_at_line(int line_ends, int error);
    // The break key (or a signal) arrives at this point of the script.
    ScriptedTerminal& press_break(int exit_status = 255);
    // Once the script is played, Enter answers this many further reads of a
    // key before the input ends.
    ScriptedTerminal& then_enter(long times);

    void show(const SCREEN_IMAGE& screen) override {
        screen_ = screen;
        if (at_each_show) at_each_show(screen);
    }
    void put_character(uint8_t character) override { transcript.push_back(char(character)); }
    void put_line_end() override {
        transcript.push_back('\n');
        ++line_ends_;
    }
    int read_key() override;
    TYPED_TEXT typed_text() override { return typed_text_; }
    int output_error() override {
        return failing_line_end_ > 0 && line_ends_ >= failing_line_end_ ? output_error_ : 0;
    }
    void discard_typeahead() override {
        ++discards;
        keys_.clear();
        texts_.clear();
    }

    bool is_full_screen() const override { return full_screen; }

    const SCREEN_IMAGE& screen() const { return screen_; }
    // Keys not yet read.
    size_t keys_left() const { return keys_.size(); }

    std::string transcript;
    std::vector<SCREEN_IMAGE> screens_at_reads;
    // Off where nothing looks at the snapshots (4 KB each).
    bool keeps_screens = true;
    // Called each time the program starts reading a line, after the snapshot.
    std::function<void()> at_each_line_read;
    int discards = 0;
    // Plays a full-screen terminal (TERMINAL_IS_FULL_SCREEN) when set.
    bool full_screen = false;
    // Called at every screen change, with the screen.
    std::function<void(const SCREEN_IMAGE&)> at_each_show;
    // How often the program asked the terminal to write out what it held.
    int writes_out = 0;
    void write_out() override { ++writes_out; }

private:
    static constexpr int BREAK_MARK = 0x1000;
    std::deque<int> keys_;
    std::deque<TYPED_TEXT> texts_;  // for the KEY_CODE_TEXT keys, in order
    TYPED_TEXT typed_text_{};
    int line_ends_ = 0;
    int failing_line_end_ = 0;
    int output_error_ = 0;
    long enters_after_script_ = 0;
    bool at_line_start_ = true;
    SCREEN_IMAGE screen_{};
};

// The text of one screen row (1 to 25), trailing blanks removed.
std::string row_text(const SCREEN_IMAGE& screen, int row);
// Every row, each followed by a newline, trailing blank rows removed.
std::string screen_text(const SCREEN_IMAGE& screen);
// The column (1 to 80) at which text starts in the row, 0 when it is not there.
int column_of(const SCREEN_IMAGE& screen, int row, const std::string& text);
// The main menu is on the screen, waiting for the operator's choice.
bool menu_is_asking(const ScriptedTerminal& keyboard);
// The lines of a text (a transcript, a child's output), without their newlines.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace fakes
