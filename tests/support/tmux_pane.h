// A shell in a detached tmux window of a given size, on a private tmux server,
// for driving the program in a real terminal. Every tmux command is
// time-bounded; the server goes with the object.
#pragma once

#include <string>
#include <vector>

namespace fakes {

class TmuxPane {
public:
    // True when tmux can be run here.
    static bool available();

    // Starts sh (prompt "$ ") in the source folder, in a window of that size.
    TmuxPane(int columns, int rows);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    bool started() const { return started_; }

    // Typed as they stand (send-keys -l).
    void type(const std::string& text);
    // Keys by tmux's names: "Enter", "C-c", "Left", "BSpace", "F1", ...
    void press(const std::vector<std::string>& keys);
    // A command line typed into the shell, then Enter.
    void run(const std::string& command_line) {
        type(command_line);
        press({"Enter"});
    }

    // The pane's text, one string a row (trailing blanks removed).
    std::vector<std::string> rows();
    // capture-pane -e: the rows with their SGR sequences.
    std::vector<std::string> styled_rows();
    // A tmux format about the pane, as display-message -p gives it ("#{cursor_x}").
    std::string format(const std::string& text);

    // Waits (at most the limit) until some row contains the text.
    bool wait_for(const std::string& text, int limit_ms = 10000);
    // Waits until no row contains the text any more.
    bool wait_for_absence(const std::string& text, int limit_ms = 10000);

    void resize(int columns, int rows);

    // All rows joined by newlines, for failure messages.
    std::string picture();

private:
    std::string tmux(const std::vector<std::string>& arguments);

    std::string socket_;
    bool started_ = false;
};

// The SGR parameters that stand before the first character of the row's text
// in a styled row ("\e[5m\e[97mHit" gives 5, 97).
std::vector<int> leading_style(const std::string& styled_row);

}  // namespace fakes
