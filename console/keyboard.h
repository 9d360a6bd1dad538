// Lines typed by the operator, echoed on the screen as they are typed.
#pragma once

#include "console/text79.h"

// At most this many characters can be typed on one line; further printable
// keys are ignored until one is deleted or the line is ended.
inline constexpr int MOST_CHARACTERS_TYPED = 126;

// One typed line: its first 79 characters, the rest discarded. Control
// characters never enter it.
TEXT79 READ_LINE();

// The first character of a typed line. An empty line gives the carriage return
// (0Dh), and one further line is read and discarded before it is returned.
char READ_ANSWER();

// Reads one typed line and discards it.
void WAIT_FOR_ENTER();

// Whether the line typed last had more than the 79 characters kept.
bool LAST_LINE_WAS_CUT();

// As at the start of a run: no line typed yet.
void RESET_KEYBOARD();

// The character that ends record data, typed or in a file.
inline constexpr int CTRL_Z = 0x1A;

// A line of record data typed by the operator (or piped in). Unlike READ_LINE
// it keeps control characters, as a record file would. A Ctrl-Z ends the data
// (what follows it up to the Enter is ignored), and so does the end of the
// input: data_ended then tells that no line follows.
struct TYPED_DATA_LINE {
    TEXT79 text;
    bool data_ended;
};
TYPED_DATA_LINE READ_DATA_LINE();
