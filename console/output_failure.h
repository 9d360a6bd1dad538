// The operator's output that can no longer be written (a full disk, a closed
// descriptor, a reader that has gone while SIGPIPE is ignored).
#pragma once

// The name that the line on standard error begins with: the last part of the
// command's first word.
void SET_PROGRAM_NAME(const char* invoked_as);

// When the terminal's output has failed: one line on standard error naming the
// stream and the reason, and the end of the program with status 1, at once, so
// that no further cell is written while nobody can read what the program says.
// Otherwise returns at once.
void END_IF_OUTPUT_FAILED();
