// The fatal report that ends the program.
#pragma once

#include "console/text79.h"

// Writes the message as a line and ends the program with exit status 1. Nothing
// is undone first: bytes written stay in the chip, and the 8255 keeps its state.
[[noreturn]] void REPORT_ERROR(TEXT79 message);

// "Runtime error NNN at PLACE" as a line, then the end of the program with the
// error number as its status. For a failure while reading a record file.
[[noreturn]] void REPORT_RUNTIME_ERROR(int error_number, TEXT79 place);
