#include "platform/process/ending_signals.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "seam/backends.h"
#include "seam/exit_status.h"

namespace platform {
namespace {

// Signals whose default action ends the process (with or without a core);
// SIGXFSZ is not one of them, the mains ignore it.
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS,
                                 SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

std::atomic<void (*)()> emergency_stop{nullptr};

// What each fatal signal did before (a sanitizer's report, say): done after
// the terminal is given back.
struct sigaction previous_actions[NSIG];

// Written before the handlers can need them and read only by the handlers.
struct termios saved_modes;
volatile std::sig_atomic_t saved_modes_fd = -1;
char reset_text[256];
volatile std::sig_atomic_t reset_text_length = 0;
volatile std::sig_atomic_t reset_text_fd = -1;

extern "C" void on_noted_signal(int number) {
    if (const int status = status_of_ending_signal(number)) note_break(status);
}

extern "C" void on_fatal_signal(int number) {
    const int saved_errno = errno;
    if (void (*stop)() = emergency_stop.load()) stop();
    if (saved_modes_fd >= 0) tcsetattr(saved_modes_fd, TCSANOW, &saved_modes);
    if (reset_text_fd >= 0 && reset_text_length > 0) {
        [[maybe_unused]] const ssize_t n = write(reset_text_fd, reset_text, size_t(reset_text_length));
    }
    // SA_RESETHAND has put the default action back; a handler found at start wins.
    if (number > 0 && number < NSIG) sigaction(number, &previous_actions[number], nullptr);
    errno = saved_errno;
    raise(number);
}

void install(int number, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) != 0) return;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == handler) return;  // installed already
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) return;
    struct sigaction wanted {};
    wanted.sa_handler = handler;
    sigemptyset(&wanted.sa_mask);
    wanted.sa_flags = flags;
    if (sigaction(number, &wanted, nullptr) == 0 && number < NSIG) previous_actions[number] = current;
}

}  // namespace

void install_ending_signals() {
    // No SA_RESTART: a blocked keyboard read returns, so the console looks at the break.
    for (const EXIT_STATUS_MEANING& meaning : EXIT_STATUSES) {
        if (meaning.ending_signal != 0) install(meaning.ending_signal, on_noted_signal, 0);
    }
    for (int number : FATAL_SIGNALS) install(number, on_fatal_signal, SA_RESETHAND | SA_NODEFER);
}

void save_terminal_modes(int fd) {
    struct termios modes {};
    if (tcgetattr(fd, &modes) != 0) return;
    saved_modes_fd = -1;
    saved_modes = modes;
    saved_modes_fd = fd;
}

void give_back_terminal_modes() {
    if (saved_modes_fd >= 0) tcsetattr(saved_modes_fd, TCSANOW, &saved_modes);
}

void set_crash_reset_text(int fd, const char* text, int length) {
    reset_text_length = 0;
    if (length > int(sizeof reset_text)) length = int(sizeof reset_text);
    std::memcpy(reset_text, text, size_t(length));
    reset_text_fd = fd;
    reset_text_length = length;
}

void register_emergency_stop(void (*stop)()) { emergency_stop.store(stop); }

}  // namespace platform
