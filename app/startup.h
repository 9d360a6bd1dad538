// The program's entry: the progress lines around the 8255's initialisation,
// then the command line decides the run.
#pragma once

#include "console/text79.h"

// The record file named on the command line (empty when there is none).
extern TEXT79 FILE_NAME;

// argument_count counts the arguments after the program's name; first_argument
// is the first of them (ignored when there is none). Never returns: the run ends
// through END_PROGRAM.
[[noreturn]] void START_UP(int argument_count, const char* first_argument);

// Every program-wide value back to its state at the start of a run.
void RESET_PROGRAM_WIDE_VALUES();
