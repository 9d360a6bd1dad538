#include "platform/terminal/operator_console.h"

#include <termios.h>
#include <unistd.h>

#include "platform/process/ending_signals.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/terminal/plain_terminal.h"

namespace platform {
namespace {

// A keyboard read line by line still hands Ctrl-Z to the program as 1Ah
// instead of suspending it.
void keep_suspend_key_as_character(int fd) {
    struct termios modes {};
    if (tcgetattr(fd, &modes) != 0) return;
    save_terminal_modes(fd);
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(fd, TCSANOW, &modes);
}

}  // namespace

OperatorConsole::OperatorConsole() {
    install_ending_signals();
    const bool input_is_terminal = isatty(STDIN_FILENO) == 1;
    const bool output_is_terminal = isatty(STDOUT_FILENO) == 1;
    if (input_is_terminal && output_is_terminal) terminal_ = open_ncurses_terminal();
    interactive_ = terminal_ != nullptr;
    if (!interactive_) {
        if (input_is_terminal) keep_suspend_key_as_character(STDIN_FILENO);
        terminal_ = std::make_unique<PlainTerminal>(STDIN_FILENO, STDOUT_FILENO, input_is_terminal && output_is_terminal);
    }
}

OperatorConsole::~OperatorConsole() {
    terminal_.reset();
    give_back_terminal_modes();
}

}  // namespace platform
