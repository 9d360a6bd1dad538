// The values and types that both sides of the seam share: the printer-port
// registers, the screen image handed to the terminal, the key codes, the standard
// file handles, the port the operator asked for. The backends (backends.h) see
// these and not the seam's functions.
#pragma once

#include <cstdint>
#include <string>

// The printer port's registers, with the rest of the cable.
#include "seam/programmer_cable.h"

namespace platform {
// The port of a run that names none: this ppdev device where its node exists,
// else direct port I/O at FIRST_PRINTER_PORT_BASE.
inline constexpr const char* DEFAULT_PORT_DEVICE = "/dev/parport0";

// The port named with --port; neither field set for the default (the first
// port found).
struct PortRequest {
    std::string device;    // a ppdev device: "/dev/parport1"
    uint16_t io_base = 0;  // an I/O base for direct port I/O: 0xD010
    bool given() const { return !device.empty() || io_base != 0; }
};
}  // namespace platform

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

// Key codes returned by TERMINAL_READ_KEY besides the characters 0 to 255.
inline constexpr int KEY_CODE_ENTER = 0x100;
inline constexpr int KEY_CODE_BACKSPACE = 0x101;
inline constexpr int KEY_CODE_OTHER = 0x102;        // arrow, function key: never text
inline constexpr int KEY_CODE_INPUT_ENDED = 0x103;  // the operator's input is closed
inline constexpr int KEY_CODE_NONE = 0x104;         // woken without a key (a signal)
inline constexpr int KEY_CODE_TEXT = 0x105;         // a character of several bytes: TERMINAL_TYPED_TEXT
inline constexpr int KEY_CODE_LINE_WITHOUT_END = 0x106;  // piped input: LONGEST_INPUT_LINE bytes, no line end
// A line of piped input this long without a line end is no operator's typing
// (/dev/zero, a binary file): the input gives no further lines.
inline constexpr long LONGEST_INPUT_LINE = 16L * 1024 * 1024;

// A typed character that the terminal sends as several bytes (a letter of the
// locale beyond ASCII): its bytes, as a command line holds the same text, and
// the PC character code that shows it on the screen (a stand-in where the
// PC's set has no such glyph).
struct TYPED_TEXT {
    uint8_t length;  // 2 to 4
    char bytes[4];
    uint8_t shown_as;
};

// ---- files ----
inline constexpr int STANDARD_INPUT_HANDLE = 0;
inline constexpr int STANDARD_OUTPUT_HANDLE = 1;
inline constexpr int STANDARD_ERROR_HANDLE = 2;
// What FILE_IDENTIFY finds at a path or behind a handle: NONE where nothing
// is there (yet); LINK_TO_NOTHING where a symbolic link leads to no file (its
// target is missing, or the links loop); a terminal is a CHARACTER_DEVICE,
// and so is /dev/null; a pipe is a FIFO.
enum class FILE_KIND { NONE, LINK_TO_NOTHING, REGULAR_FILE, DIRECTORY, FIFO, CHARACTER_DEVICE, OTHER };
// A name as FILE_IDENTIFY finds it: the path it ends up at and the file that
// is there now, so that two names of one file can be told from two files,
// also before the file is made.
struct FILE_IDENTITY {
    std::string final_path;  // absolute, its links followed (to a file not made yet too); empty for a handle
    FILE_KIND kind = FILE_KIND::NONE;
    uint64_t device = 0;  // with the inode, the file itself where one is there
    uint64_t inode = 0;
};
// The longest path the file calls give back, its NUL included (PATH_MAX).
inline constexpr int FILE_PATH_CAPACITY = 4096;
// A file being written to replace another once it is complete
// (FILE_CREATE_REPLACEMENT).
struct REPLACEMENT_FILE {
    int handle;
    char temporary[FILE_PATH_CAPACITY];  // its own path while it is written
    char target[FILE_PATH_CAPACITY];     // the path it is renamed onto
};
