// The fatal report that ends the program.
#pragma once

#include "console/text79.h"

// Writes the message as a line and ends the program with exit status 1. Nothing
// is undone first: bytes written stay in the chip, and the 8255 keeps its state.
[[noreturn]] void REPORT_ERROR(TEXT79 message);

inline constexpr int FATAL_REPORT_STATUS = 1;
