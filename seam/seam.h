// The only ways in which the programmer's own routines reach the machine.
//
// Everything above this file (console/, hardware/, hextext/, records/, app/) is
// plain procedural code; everything it needs from the PC goes through these free
// functions, which forward to the backends that the executable's main installed
// (see backends.h).
#pragma once

#include <cstdint>

// ---- printer-port registers, by I/O address ----
// The first printer port: a fixed base, nothing is configured.
inline constexpr uint16_t PRINTER_DATA_REGISTER = 0x378;
inline constexpr uint16_t PRINTER_STATUS_REGISTER = 0x379;
inline constexpr uint16_t PRINTER_CONTROL_REGISTER = 0x37A;

void PORT_WRITE(uint16_t io_address, uint8_t value);
uint8_t PORT_READ(uint16_t io_address);

// ---- time ----
// Returns after at least that many microseconds.
void PLATFORM_PAUSE_US(uint32_t microseconds);
// A monotonic count of microseconds, for deadlines.
uint64_t PLATFORM_NOW_US();

// ---- tone generator ----
void TONE_ON(uint16_t hertz);
void TONE_OFF();

// ---- the terminal ----
inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;

struct SCREEN_CELL {
    uint8_t character;  // a PC character code, 0 to 255
    uint8_t attribute;  // foreground bits 0-3, background bits 4-6, blink bit 7
};

struct SCREEN_IMAGE {
    SCREEN_CELL cells[SCREEN_ROWS][SCREEN_COLUMNS];
    int cursor_column;  // 1 to 80
    int cursor_row;     // 1 to 25
};

// The screen changed: draw it (a full-screen terminal) or ignore it (a line terminal).
void TERMINAL_SHOW(const SCREEN_IMAGE& screen);
// A character was written at the cursor, or a line ended: a line terminal writes
// it out; a full-screen terminal ignores it and draws from TERMINAL_SHOW.
void TERMINAL_PUT_CHARACTER(uint8_t character);
void TERMINAL_PUT_LINE_END();

// Key codes returned by TERMINAL_READ_KEY besides the characters 0 to 255.
inline constexpr int KEY_CODE_ENTER = 0x100;
inline constexpr int KEY_CODE_BACKSPACE = 0x101;
inline constexpr int KEY_CODE_OTHER = 0x102;        // arrow, function key: never text
inline constexpr int KEY_CODE_INPUT_ENDED = 0x103;  // the operator's input is closed
inline constexpr int KEY_CODE_NONE = 0x104;         // woken without a key (a signal)

// Blocks until a key is typed (or KEY_CODE_NONE / KEY_CODE_INPUT_ENDED).
int TERMINAL_READ_KEY();
void TERMINAL_DISCARD_TYPEAHEAD();
// True when the terminal draws the whole screen (TERMINAL_SHOW), false for a
// line terminal: what only makes sense on a screen (a line rewritten in
// place) is left out on lines.
bool TERMINAL_IS_FULL_SCREEN();

// ---- files ----
// Files are reached through handles. Each call returns 0 or the system's error
// number (errno); an interrupted read comes back as EINTR for the caller to
// decide, so that the break key can end a read that never ends.
inline constexpr int STANDARD_INPUT_HANDLE = 0;
inline constexpr int STANDARD_OUTPUT_HANDLE = 1;
inline constexpr int STANDARD_ERROR_HANDLE = 2;

// Opens a file for reading only; a directory is refused with EISDIR.
int FILE_OPEN_FOR_READING(const char* path, int& handle);
// Up to capacity bytes into buffer; count is 0 at the end of the file.
int FILE_READ(int handle, void* buffer, uint32_t capacity, uint32_t& count);
// All count bytes, or the error that stopped the writing.
int FILE_WRITE(int handle, const void* bytes, uint32_t count);
void FILE_CLOSE(int handle);
// Creates a file that must not exist yet (O_EXCL: EEXIST when it does), for
// writing, with the permissions a new file gets (0666 less the umask).
int FILE_CREATE_NEW(const char* path, int& handle);
// Everything written to the file reaches the disk (fsync).
int FILE_FLUSH_TO_DISK(int handle);
// Gives the file at from the name to, in one step. With replace false an
// existing file under to is refused with EEXIST and stays as it is. The
// folder is flushed afterwards, so that the new name survives a power cut.
int FILE_RENAME(const char* from, const char* to, bool replace);
int FILE_REMOVE(const char* path);
// What a path names (a symbolic link is followed); ENOENT when nothing is there.
enum class PATH_KIND { REGULAR_FILE, OTHER };
int FILE_PATH_KIND(const char* path, PATH_KIND& kind);
// Whether the handle is a terminal (a progress line is drawn only there).
bool FILE_IS_TERMINAL(int handle);
// The system's own words for an error number ("Permission denied").
const char* ERROR_NUMBER_TEXT(int error_number);

// ---- the break key and the ending signals ----
// 0 while nothing is pending; otherwise the exit status that the program must
// end with, which is then no longer pending.
int TAKE_PENDING_BREAK();

// ---- the process ----
// Ends the run: unwinds to the executable's main, which returns the status.
[[noreturn]] void END_PROGRAM(int status);
