// The lines of the batch operations: results on standard output, faults on
// standard error as "PROGRAM: ..." lines. A result line that cannot be
// written ends the run with status 1 (a script must not take a lost result
// for a good one).
#pragma once

#include <string>

#include "batch/operation_settings.h"
#include "seam/shown_text.h"

namespace batch {

// text plus a newline on standard output; the program ends with status 1
// (after a fault line, if standard error takes it) when the write fails.
void write_result_line(const OperationSettings& settings, const ShownText& text);
// "PROGRAM: text" on standard error; a failure here cannot be reported.
void write_fault_line(const OperationSettings& settings, const ShownText& text);
// "PROGRAM: text" on standard error, no fault: what a result says where
// standard output carries the data itself (a dump, a read to -), or a file
// passed over.
void write_note_line(const OperationSettings& settings, const ShownText& text);
// "FILE:LINE: text" (or "FILE: text" for line 0) on standard error, FILE
// shown as a name; FILE "-" is shown as standard input.
void write_file_fault_line(const std::string& file, int line, const ShownText& text);

}  // namespace batch
