// The break key (and the signals that end the program like it).
#pragma once

// When a break is pending: discards the keys typed ahead and ends the program
// with the break's status, after "^C" and a line end for the break key itself
// (SIGTERM and SIGHUP write nothing). Otherwise returns at once.
// Called at every screen write and keyboard read, and in the ready wait.
void ACT_ON_BREAK();

// A progress line drawn on the screen at this row (0: none any more): the
// break key's "^C" is written at its start after it has been erased, so that
// no part of the progress stays beside the mark.
void NOTE_PROGRESS_ROW(int row);
