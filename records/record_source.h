// Where a pass reads its record lines from: a file opened read-only by name, or
// the operator's input when the name is empty.
//
// A line ends at CR LF, at CR or at LF. The data ends at the end of the file or
// at the first Ctrl-Z (1Ah). A line longer than 79 characters is cut to 79 and
// the rest of it skipped.
#pragma once

#include <cstdint>

#include "console/text79.h"

struct RECORD_SOURCE {
    int file;  // -1 for the operator's input
    bool data_ended;
    int64_t offset;  // of the next byte in the file, for a read failure's report
    unsigned char buffer[4096];
    int buffered;
    int position;
    // The file's data held in memory (HOLD_RECORD_FILE), and how much of it
    // the buffer has taken.
    bool held;
    int held_taken;
    // A line read ahead from the operator's input to learn whether the data ended.
    bool has_lookahead;
    TEXT79 lookahead;
    bool lookahead_ended_data;
};

// 0 when the source is open; otherwise the error number of the failure (a name
// that is a directory fails with EISDIR).
int OPEN_RECORD_SOURCE(TEXT79 name, RECORD_SOURCE& source);
void CLOSE_RECORD_SOURCE(RECORD_SOURCE& source);

// Closes the file of a pass that a fatal report ended; the end of every run
// calls it, so that a run leaves no file open behind it.
void CLOSE_RECORD_FILE_LEFT_OPEN();

// As at the start of a run: no record file open. A file an earlier run left
// open belonged to that run's files and is forgotten, not closed.
void RESET_RECORD_SOURCE();

// A held file's data is at most this long; no record file for a 2048-byte
// chip comes near it.
inline constexpr int LONGEST_HELD_RECORD_FILE = 16 << 20;

// Reads a file just opened to the end of its data (its end, or its first
// Ctrl-Z) into memory, from where its lines are then read, as often as the
// source is rewound. False when the data is longer than
// LONGEST_HELD_RECORD_FILE. A failure to read ends the program with the
// run-time error report.
bool HOLD_RECORD_FILE(RECORD_SOURCE& source);
// Back to the first line of a held file.
void REWIND_RECORD_SOURCE(RECORD_SOURCE& source);

// The next line into line, or false when no data is left. A failure to read the
// file ends the program with the run-time error report.
bool READ_RECORD_LINE(RECORD_SOURCE& source, TEXT79& line);

// True when nothing but the end of the data follows the lines read so far.
bool RECORD_DATA_ENDED(RECORD_SOURCE& source);
