#include "platform/terminal/operator_console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/ending_signals.h"
#include "platform/process/standard_descriptors.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/terminal/plain_terminal.h"
#include "platform/terminal/utf8_text.h"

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
    const bool output_closed = occupy_closed_standard_descriptors().output;
    const bool input_is_terminal = isatty(STDIN_FILENO) == 1;
    const bool output_is_terminal = isatty(STDOUT_FILENO) == 1;
    if (input_is_terminal && output_is_terminal) terminal_ = open_ncurses_terminal();
    interactive_ = terminal_ != nullptr;
    if (!interactive_) {
        if (input_is_terminal) keep_suspend_key_as_character(STDIN_FILENO);
        const OutputText text = locale_text_is_utf8() ? OutputText::UTF8 : OutputText::ASCII;
        // A keyboard's terminal echoes each typed line itself, wherever the
        // output goes (earom-sim | tee log): a second echo only doubles it.
        // Started with its output closed (>&-): the first line fails as
        // writing to the closed descriptor would.
        const int output_fd = output_closed ? -1 : STDOUT_FILENO;
        terminal_ = std::make_unique<PlainTerminal>(STDIN_FILENO, output_fd, text, input_is_terminal);
    }
}

OperatorConsole::~OperatorConsole() {
    terminal_.reset();
    give_back_terminal_modes();
}

}  // namespace platform
