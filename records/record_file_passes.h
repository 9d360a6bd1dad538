// The passes that read a record file from its first line to its end.
#pragma once

#include "console/text79.h"

// Burns the chip from the named file (an empty name asks for one; a name still
// empty then reads the records from the operator's input). name_was_cut tells
// that the name given had more than 79 characters: such a name is refused
// rather than shortened into another file's. Returns false when the file could
// not be opened, true when the pass reached the end of the data.
bool BURN_FILE(TEXT79 name, bool name_was_cut);

// Burns the records read from the operator's input (typed, or piped into
// standard input), one at a time as the empty name does, until a line that
// starts with Ctrl-Z or the end of that input.
void BURN_OPERATOR_RECORDS();

// Compares the chip with a file whose name it asks for, then shows a summary.
void VERIFY_FILE();
