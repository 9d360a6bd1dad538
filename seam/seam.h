// The only ways in which the programmer's own routines reach the machine.
//
// Everything above this file (console/, hardware/, hextext/, records/, app/) is
// plain procedural code; everything it needs from the PC goes through these free
// functions, which forward to the backends that the executable's main installed
// (see backends.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "seam/exit_status.h"
#include "seam/seam_types.h"

// ---- printer-port registers, by I/O address ----
void PORT_WRITE(uint16_t io_address, uint8_t value);
uint8_t PORT_READ(uint16_t io_address);

// ---- time ----
// Returns after at least that many microseconds.
void PLATFORM_PAUSE_US(uint32_t microseconds);
// A monotonic count of microseconds, for deadlines.
uint64_t PLATFORM_NOW_US();
// The calendar time: seconds since 1970-01-01 00:00 UTC, for the log's lines.
int64_t PLATFORM_UTC_SECONDS();
// How far the local time was ahead of UTC at that calendar time, in seconds
// (negative west of Greenwich): for times shown to the operator.
int32_t PLATFORM_UTC_OFFSET_SECONDS(int64_t utc_seconds);

// ---- tone generator ----
void TONE_ON(uint16_t hertz);
void TONE_OFF();

// ---- the terminal ----
// The screen changed: draw it (a full-screen terminal) or ignore it (a line terminal).
void TERMINAL_SHOW(const SCREEN_IMAGE& screen);
// A character was written at the cursor, or a line ended: a line terminal writes
// it out; a full-screen terminal ignores it and draws from TERMINAL_SHOW.
void TERMINAL_PUT_CHARACTER(uint8_t character);
void TERMINAL_PUT_LINE_END();

// Blocks until a key is typed (or KEY_CODE_NONE / KEY_CODE_INPUT_ENDED).
int TERMINAL_READ_KEY();
// The character of the last KEY_CODE_TEXT.
TYPED_TEXT TERMINAL_TYPED_TEXT();
void TERMINAL_DISCARD_TYPEAHEAD();
// 0 while the operator's output takes what is written; otherwise the error
// number that stopped it (nothing written since has reached the operator).
int TERMINAL_OUTPUT_ERROR();
// True when the terminal draws the whole screen (TERMINAL_SHOW), false for a
// line terminal: what only makes sense on a screen (a line rewritten in
// place) is left out on lines.
bool TERMINAL_IS_FULL_SCREEN();

// ---- files ----
// Files are reached through handles. Each call returns 0 or the system's error
// number (errno); an interrupted read comes back as EINTR for the caller to
// decide, so that the break key can end a read that never ends.
// Opens a file for reading only; a directory is refused with EISDIR.
int FILE_OPEN_FOR_READING(const char* path, int& handle);
// Up to capacity bytes into buffer; count is 0 at the end of the file.
int FILE_READ(int handle, void* buffer, uint32_t capacity, uint32_t& count);
// All count bytes, or the error that stopped the writing.
int FILE_WRITE(int handle, const void* bytes, uint32_t count);
void FILE_CLOSE(int handle);
// Creates, for writing, the file that is to take the place of the file named
// path once it is complete: in the folder of the file that path names (a
// symbolic link followed to its target, which is what is replaced), under the
// name ".NAME.PID.part", with the permission bits of the file it replaces, or
// those of a new file (0666 less the umask). Such a file of the same NAME
// left by a process that is gone is removed first.
int FILE_CREATE_REPLACEMENT(const char* path, REPLACEMENT_FILE& file);
// Opens a file for writing at its end (created, 0666 less the umask, where
// it does not exist): every write lands after what is there. A FIFO or a
// terminal is taken as it is; the open never waits, and a FIFO that nothing
// reads is refused with ENXIO.
int FILE_OPEN_FOR_APPENDING(const char* path, int& handle);
// Everything written to the file reaches the disk (fsync); EINVAL for a
// pipe, a FIFO or a terminal, which the kernel does not sync.
int FILE_FLUSH_TO_DISK(int handle);
// Gives the file at from the name to, in one step. With replace false an
// existing file under to is refused with EEXIST and stays as it is. The
// folder is flushed afterwards, so that the new name survives a power cut.
int FILE_RENAME(const char* from, const char* to, bool replace);
int FILE_REMOVE(const char* path);
// What a path names, its links followed: 0 (kind NONE when nothing is
// there), or the error that kept it from being looked at (EACCES).
int FILE_IDENTIFY(const char* path, FILE_IDENTITY& identity);
// The same for the file behind an open handle (a standard stream).
int FILE_IDENTIFY_HANDLE(int handle, FILE_IDENTITY& identity);
// The names of the entries of a folder (not . and ..), in no set order;
// ENOENT where there is no folder.
int FILE_LIST_FOLDER(const char* path, std::vector<std::string>& names);
// Makes the folder at path and each missing folder above it, each for its
// owner only (0700), each flushed into the folder above; 0 when path names
// a folder already (ENOTDIR when it names something else).
int FILE_MAKE_FOLDERS(const char* path);
// Locks the file open at handle, without waiting: shared (several readers)
// or exclusive (one writer), until the handle is closed; EWOULDBLOCK while
// another process holds a lock that excludes it.
int FILE_LOCK(int handle, bool exclusive);
// Whether the handle is a terminal (a progress line is drawn only there).
bool FILE_IS_TERMINAL(int handle);
// The width of that terminal's window now, in columns; 0 where not known.
int FILE_TERMINAL_COLUMNS(int handle);
// The system's own words for an error number ("Permission denied").
const char* ERROR_NUMBER_TEXT(int error_number);

// ---- the break key and the ending signals ----
// 0 while nothing is pending; otherwise the exit status that the program must
// end with, which is then no longer pending.
int TAKE_PENDING_BREAK();

// ---- the process ----
// Ends the run: unwinds to the executable's main, which returns the status.
[[noreturn]] void END_PROGRAM(int status);
