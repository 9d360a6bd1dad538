// The signals that end the program, and giving the terminal back on each of them.
//
// The break key (SIGINT), SIGTERM and SIGHUP are only noted (note_break with
// their statuses, seam/exit_status.h); the console acts on them at its next screen
// write or key read, and the program ends through its normal way out, which
// gives the terminal back. Every other signal that would end the process (a
// crash, SIGQUIT, SIGPIPE, ...) runs a handler that uses async-signal-safe calls
// only: it runs the emergency stop registered by the tone generator, puts back
// the terminal modes saved here, writes the precomputed reset text, and raises
// the signal again with its default action. A signal that the program was
// started with ignored stays ignored.
#pragma once

namespace platform {

// Installs the handlers. Call before the terminal is set up: curses leaves a
// signal alone once it has a handler.
void install_ending_signals();

// Keeps the modes of this terminal as they are now, for give_back_terminal_modes
// and for the crash handler. Nothing is kept when the descriptor is no terminal.
void save_terminal_modes(int fd);
void give_back_terminal_modes();

// The text a crash handler writes to this descriptor after putting back the
// modes (the terminal's codes for normal attributes and a visible cursor, and a
// line end). At most 255 bytes; an empty text writes nothing.
void set_crash_reset_text(int fd, const char* text, int length);

// A routine that silences the tone generator, called by the crash handler
// before anything else. It must use only async-signal-safe calls (an ioctl or
// a write). Normal ends stop the tone themselves. nullptr removes it.
void register_emergency_stop(void (*stop)());

}  // namespace platform
