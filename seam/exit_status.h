// The program's exit statuses, and the signals that end a run with a status
// of their own: the one list of them, for both sides of the seam (the
// operations, the console's break, the signal handlers, the bench that
// passes an ending on to its children, --help and the log).
#pragma once

#include <csignal>

enum EXIT_STATUS : int {
    DONE_STATUS = 0,
    FAULT_STATUS = 1,          // a fatal fault, its line written
    USAGE_STATUS = 2,          // the command line, a settings file, too many parameters
    CHIP_DIFFERS_STATUS = 3,   // verify, blank check, or a stability check that found unstable cells
    HANGUP_STATUS = 129,       // SIGHUP: 128 and the signal's number, as a shell gives
    TERMINATED_STATUS = 143,   // SIGTERM
    BREAK_KEY_STATUS = 255,    // the break key (SIGINT), as the original program ended
};

// Each status, with the words that --help and the log say it in; the
// signals that end a run are noted, not obeyed, and the run then ends with
// their status.
struct EXIT_STATUS_MEANING {
    EXIT_STATUS status;
    const char* words;   // "a fatal fault", "SIGTERM"
    int ending_signal;   // the signal that ends a run with this status; 0 for none
};

inline constexpr EXIT_STATUS_MEANING EXIT_STATUSES[] = {
    {DONE_STATUS, "done", 0},
    {FAULT_STATUS, "a fatal fault", 0},
    {USAGE_STATUS, "usage", 0},
    {CHIP_DIFFERS_STATUS, "the chip differs (verify, blank check, compare, identify) or reads unstable", 0},
    {BREAK_KEY_STATUS, "the break key", SIGINT},
    {TERMINATED_STATUS, "SIGTERM", SIGTERM},
    {HANGUP_STATUS, "SIGHUP", SIGHUP},
};

// The status a run ends with on an ending signal; 0 for any other signal.
constexpr int status_of_ending_signal(int signal) {
    for (const EXIT_STATUS_MEANING& meaning : EXIT_STATUSES) {
        if (meaning.ending_signal != 0 && meaning.ending_signal == signal) return meaning.status;
    }
    return 0;
}

// The ending signal whose status this is; 0 for any other status.
constexpr int ending_signal_of_status(int status) {
    for (const EXIT_STATUS_MEANING& meaning : EXIT_STATUSES) {
        if (meaning.status == status) return meaning.ending_signal;
    }
    return 0;
}

// The status of a child process that a signal killed outright, as a shell gives it.
constexpr int status_of_killed_child(int signal) { return 128 + signal; }

// The worse of two chips' statuses: a chip that differs is better than a
// fault, and the break key and the ending signals (and any status from 128
// on) are the worst.
constexpr int worse_status(int a, int b) {
    const auto rank = [](int status) {
        switch (status) {
            case DONE_STATUS: return 0;
            case CHIP_DIFFERS_STATUS: return 1;
            case FAULT_STATUS: return 2;
            default: return status < 128 ? 3 : 4;
        }
    };
    return rank(b) > rank(a) ? b : a;
}
