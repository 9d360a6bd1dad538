/*
 * Forwards each call on the machine to the backend object installed for it, and passes results and
 * error numbers back unchanged. The forwarding calls reach their backend through one shared set of
 * pointers without testing them, so install() has to come first; only the pause copes with a
 * missing terminal. Beside that set stands one pending break status, which note_break() fills and
 * TAKE_PENDING_BREAK() empties. END_PROGRAM() needs no backend: it leaves by an exception.
 */
#include <csignal>

#include "seam/backends.h"
#include "seam/seam.h"

namespace platform {
namespace {
// Holds pointers, not the backends themselves: what they point to must outlive the last call
// through the seam.
Backends current;
// 0 means that nothing is pending. The type is one that a signal handler may set while the program
// runs, and volatile makes each read look at memory again.
volatile std::sig_atomic_t pending_break_status = 0;
}  // namespace

void install(const Backends& backends) { current = backends; }
const Backends& installed() { return current; }

// The first status stays until it is taken or cleared: note_break(130) followed by note_break(143)
// leaves 130. A status of 0 cannot be noted, as it reads as nothing pending.
void note_break(int exit_status) {
    if (pending_break_status == 0) pending_break_status = exit_status;
}
void clear_break() { pending_break_status = 0; }

}  // namespace platform

using platform::installed;

void PORT_WRITE(uint16_t io_address, uint8_t value) { installed().port->write(io_address, value); }
uint8_t PORT_READ(uint16_t io_address) { return installed().port->read(io_address); }

void PLATFORM_PAUSE_US(uint32_t microseconds) {
    // What the terminal holds back goes out within the pause, which the
    // program waits out anyway, instead of between two pauses.
    const platform::Backends& backends = installed();
    // With no terminal installed there is no output to write, so the clock pauses alone.
    if (backends.terminal == nullptr) return backends.clock->pause_us(microseconds);
    // The lambda captures nothing and gets the terminal back as a void*, so the cast must name the
    // same type as the pointer handed over in the last argument.
    backends.clock->pause_us_after(
        microseconds, [](void* terminal) { static_cast<platform::Terminal*>(terminal)->write_out(); },
        backends.terminal);
}
uint64_t PLATFORM_NOW_US() { return installed().clock->now_us(); }
int64_t PLATFORM_UTC_SECONDS() { return installed().clock->utc_seconds(); }
int32_t PLATFORM_UTC_OFFSET_SECONDS(int64_t utc_seconds) { return installed().clock->utc_offset_seconds(utc_seconds); }

void TONE_ON(uint16_t hertz) { installed().speaker->start(hertz); }
void TONE_OFF() { installed().speaker->stop(); }

void TERMINAL_SHOW(const SCREEN_IMAGE& screen) { installed().terminal->show(screen); }
void TERMINAL_PUT_CHARACTER(uint8_t character) { installed().terminal->put_character(character); }
void TERMINAL_PUT_LINE_END() { installed().terminal->put_line_end(); }
int TERMINAL_READ_KEY() { return installed().terminal->read_key(); }
TYPED_TEXT TERMINAL_TYPED_TEXT() { return installed().terminal->typed_text(); }
void TERMINAL_DISCARD_TYPEAHEAD() { installed().terminal->discard_typeahead(); }
int TERMINAL_OUTPUT_ERROR() { return installed().terminal->output_error(); }
bool TERMINAL_IS_FULL_SCREEN() { return installed().terminal->is_full_screen(); }

int FILE_OPEN_FOR_READING(const char* path, int& handle) { return installed().files->open_for_reading(path, handle); }
int FILE_READ(int handle, void* buffer, uint32_t capacity, uint32_t& count) {
    return installed().files->read(handle, buffer, capacity, count);
}
int FILE_WRITE(int handle, const void* bytes, uint32_t count) { return installed().files->write(handle, bytes, count); }
void FILE_CLOSE(int handle) { installed().files->close(handle); }
const char* ERROR_NUMBER_TEXT(int error_number) { return installed().files->error_text(error_number); }
int FILE_CREATE_REPLACEMENT(const char* path, REPLACEMENT_FILE& file) {
    return installed().files->create_replacement(path, file);
}
int FILE_OPEN_FOR_APPENDING(const char* path, int& handle) {
    return installed().files->open_for_appending(path, handle);
}
int FILE_FLUSH_TO_DISK(int handle) { return installed().files->flush_to_disk(handle); }
int FILE_RENAME(const char* from, const char* to, bool replace) { return installed().files->rename(from, to, replace); }
int FILE_REMOVE(const char* path) { return installed().files->remove(path); }
int FILE_MAKE_FOLDERS(const char* path) { return installed().files->make_folders(path); }
int FILE_LOCK(int handle, bool exclusive) { return installed().files->lock(handle, exclusive); }
int FILE_IDENTIFY(const char* path, FILE_IDENTITY& identity) { return installed().files->identify(path, identity); }
int FILE_IDENTIFY_HANDLE(int handle, FILE_IDENTITY& identity) {
    return installed().files->identify_handle(handle, identity);
}
int FILE_LIST_FOLDER(const char* path, std::vector<std::string>& names) {
    return installed().files->list_folder(path, names);
}
bool FILE_IS_TERMINAL(int handle) { return installed().files->is_terminal(handle); }
int FILE_TERMINAL_COLUMNS(int handle) { return installed().files->terminal_columns(handle); }

int TAKE_PENDING_BREAK() {
    const int status = platform::pending_break_status;
    // Back to 0, or note_break() would ignore each later break and the next call would report this
    // one again.
    platform::pending_break_status = 0;
    return status;
}

// An exception, so that destructors run on the way out to main; a catch (...) in between that does
// not rethrow would keep the program running.
void END_PROGRAM(int status) { throw platform::ProgramEnd{status}; }
