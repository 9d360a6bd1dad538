// The table of backends behind the seam. Each executable's main (and each test)
// builds its backends and installs them once; the seam's free functions forward
// to whatever is installed here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "seam/seam_types.h"

namespace platform {

// The three printer-port registers, by I/O address.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    virtual void write(uint16_t io_address, uint8_t value) = 0;
    virtual uint8_t read(uint16_t io_address) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t now_us() = 0;
    virtual void pause_us(uint32_t microseconds) = 0;
    // A pause whose time also covers work done at its start: it returns
    // microseconds after its call, work included (when the work takes no
    // longer). A clock that cannot do better does the work, then the pause.
    virtual void pause_us_after(uint32_t microseconds, void (*work)(void*), void* context) {
        work(context);
        pause_us(microseconds);
    }
    // Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t utc_seconds() = 0;
    // The local time's lead over UTC then; a clock without a time zone keeps UTC.
    virtual int32_t utc_offset_seconds(int64_t) { return 0; }
};

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void start(uint16_t hertz) = 0;
    virtual void stop() = 0;
};

class Terminal {
public:
    virtual ~Terminal() = default;
    virtual void show(const SCREEN_IMAGE& screen) = 0;
    virtual void put_character(uint8_t character) = 0;
    virtual void put_line_end() = 0;
    virtual int read_key() = 0;
    // A terminal that returns KEY_CODE_TEXT overrides this.
    virtual TYPED_TEXT typed_text() { return TYPED_TEXT{}; }
    virtual void discard_typeahead() = 0;
    virtual int output_error() { return 0; }
    // The terminal's own bell, for a machine without a tone generator.
    virtual void bell() {}
    // True for a terminal that draws the screen image.
    virtual bool is_full_screen() const { return false; }
    // Writes out what the terminal holds back: the text and screens given
    // since it last wrote, which it writes at a key read, at the start of each
    // pause (whose time the writing then takes from) and at its end.
    virtual void write_out() {}
};

// Files by name and handle; every call returns 0 or an errno.
class Files {
public:
    virtual ~Files() = default;
    virtual int open_for_reading(const char* path, int& handle) = 0;
    virtual int read(int handle, void* buffer, uint32_t capacity, uint32_t& count) = 0;
    virtual int write(int handle, const void* bytes, uint32_t count) = 0;
    virtual void close(int handle) = 0;
    virtual const char* error_text(int error_number) = 0;
    virtual int create_replacement(const char* path, REPLACEMENT_FILE& file) = 0;
    virtual int open_for_appending(const char* path, int& handle) = 0;
    virtual int flush_to_disk(int handle) = 0;
    virtual int rename(const char* from, const char* to, bool replace) = 0;
    virtual int remove(const char* path) = 0;
    virtual int identify(const char* path, FILE_IDENTITY& identity) = 0;
    virtual int identify_handle(int handle, FILE_IDENTITY& identity) = 0;
    virtual int list_folder(const char* path, std::vector<std::string>& names) = 0;
    virtual int make_folders(const char* path) = 0;
    virtual int lock(int handle, bool exclusive) = 0;
    virtual bool is_terminal(int handle) = 0;
    // The width in columns of the terminal's window behind the handle; 0 where
    // it is no terminal or its width cannot be told.
    virtual int terminal_columns(int) { return 0; }
};

struct Backends {
    PrinterPort* port = nullptr;
    Clock* clock = nullptr;
    Speaker* speaker = nullptr;
    Terminal* terminal = nullptr;
    Files* files = nullptr;
};

void install(const Backends& backends);
const Backends& installed();

// Thrown by END_PROGRAM; only an executable's main (or a test's run helper)
// catches it.
struct ProgramEnd {
    int status;
};

// Thrown by a backend that cannot reach its device at all (no printer port):
// main writes the message as the program's last line and ends with status 1.
struct PlatformUnavailable {
    const char* message;
};

// The break key and the ending signals. note_break() is async-signal-safe: a
// signal handler calls it and nothing else. The first pending status wins.
void note_break(int exit_status);
void clear_break();

}  // namespace platform
