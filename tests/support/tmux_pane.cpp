/*
 * Drives a shell through the tmux command line: each action is a child process that reaches the
 * private server by its socket name, and what the shell shows comes back as captured text. The
 * constructor starts the server and waits for the prompt, and started() tells whether it was seen.
 * Sending keys does not wait for the shell to react, so a test types or presses first and then
 * polls with wait_for or wait_for_absence.
 */
#include "tests/support/tmux_pane.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "tests/support/child_process.h"

namespace fakes {
namespace {

constexpr int COMMAND_LIMIT_MS = 5000;
// tmux as found on PATH; empty when it is not installed.
const std::string& tmux_path() {
    // Looked up on the first call and kept, so a later change of PATH has no effect.
    static const std::string path = [] {
        const char* search = std::getenv("PATH");
        std::istringstream dirs(search != nullptr ? search : "/usr/bin:/bin");
        for (std::string dir; std::getline(dirs, dir, ':');) {
            const std::string candidate = (dir.empty() ? "." : dir) + "/tmux";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return std::string();
    }();
    return path;
}

std::vector<std::string> split_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

void sleep_ms(int ms) {
    // 1500 ms becomes 1 s and 500,000,000 ns; nanosleep refuses a nanosecond part of a whole
    // second or more.
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

}  // namespace

bool TmuxPane::available() { return !tmux_path().empty(); }

TmuxPane::TmuxPane(int columns, int rows) {
    static std::atomic<int> count{0};
    // The process number keeps apart test programs running at once, the count the panes within one
    // program.
    socket_ = "earom-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    char here[4096] = ".";
    if (getcwd(here, sizeof here) == nullptr) here[0] = '.', here[1] = '\0';
    // The empty configuration and the fixed PS1 and ENV keep the user's own settings from changing
    // the prompt.
    const ChildRun start = run_child({tmux_path(), "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
                                      std::to_string(columns), "-y", std::to_string(rows), "-c", here, "env",
                                      "PS1=$ ", "ENV=", "/bin/sh"},
                                     "", COMMAND_LIMIT_MS);
    // Rows come back without trailing blanks, so the prompt "$ " has to be looked for as "$".
    started_ = start.status == 0 && wait_for("$", COMMAND_LIMIT_MS);
}

TmuxPane::~TmuxPane() { tmux({"kill-server"}); }

std::string TmuxPane::tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {tmux_path(), "-L", socket_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_child(command, "", COMMAND_LIMIT_MS).output;
}

// Without -l, a text that is also a key name, such as Enter, would be sent as that key.
void TmuxPane::type(const std::string& text) { tmux({"send-keys", "-l", text}); }

void TmuxPane::press(const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"send-keys"};
    command.insert(command.end(), keys.begin(), keys.end());
    tmux(command);
}

std::vector<std::string> TmuxPane::rows() { return split_rows(tmux({"capture-pane", "-p"})); }

std::vector<std::string> TmuxPane::styled_rows() { return split_rows(tmux({"capture-pane", "-p", "-e"})); }

std::string TmuxPane::format(const std::string& text) {
    std::string value = tmux({"display-message", "-p", text});
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

bool TmuxPane::wait_for(const std::string& text, int limit_ms) {
    // A limit of 100 gives six looks, at 0, 20 and so on to 100; a limit of 0 still gives one.
    for (int waited = 0; waited <= limit_ms; waited += 20) {
        for (const std::string& row : rows()) {
            if (row.find(text) != std::string::npos) return true;
        }
        sleep_ms(20);
    }
    return false;
}

bool TmuxPane::wait_for_absence(const std::string& text, int limit_ms) {
    for (int waited = 0; waited <= limit_ms; waited += 20) {
        bool seen = false;
        for (const std::string& row : rows()) seen = seen || row.find(text) != std::string::npos;
        // One capture without the text is enough, so text that has not appeared yet also counts as
        // absent.
        if (!seen) return true;
        sleep_ms(20);
    }
    return false;
}

void TmuxPane::resize(int columns, int rows) {
    tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxPane::picture() {
    std::string text;
    for (const std::string& row : rows()) text += row + "\n";
    return text;
}

std::vector<int> leading_style(const std::string& styled_row) {
    std::vector<int> parameters;
    size_t at = 0;
    // For "\e[5m\e[97mHit" the first pass takes "5" and moves to offset 4, the second takes "97"
    // and moves to 9, where the H ends the loop.
    while (at + 1 < styled_row.size() && styled_row[at] == '\x1b' && styled_row[at + 1] == '[') {
        const size_t end = styled_row.find('m', at);
        if (end == std::string::npos) break;
        std::istringstream list(styled_row.substr(at + 2, end - at - 2));
        for (std::string number; std::getline(list, number, ';');) {
            parameters.push_back(number.empty() ? 0 : std::stoi(number));
        }
        at = end + 1;
    }
    return parameters;
}

}  // namespace fakes
