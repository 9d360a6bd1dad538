// The break key (and the signals that end the program like it).
#pragma once

// When a break is pending: discards the keys typed ahead and ends the program
// with the break's status, after "^C" and a line end for the break key itself
// (SIGTERM and SIGHUP write nothing). Otherwise returns at once.
// Called at every screen write and keyboard read, and in the ready wait.
void ACT_ON_BREAK();

// While the break is held, ACT_ON_BREAK takes a pending break and keeps it
// instead of ending the program: an operation that must tidy up before it
// ends (put back the cells it changed) asks BREAK_KEPT() between its steps,
// tidies up, and ends with END_AFTER_KEPT_BREAK() as ACT_ON_BREAK would have
// ended. A second break while one is kept ends the program at once: the
// operator who presses the key twice does not wait for the tidying.
// HOLD_BREAK(true) starts holding with nothing kept; HOLD_BREAK(false) stops,
// the break kept (if any) still kept.
void HOLD_BREAK(bool held);
// The status of the break kept (0: none).
int BREAK_KEPT();
// Ends the program as ACT_ON_BREAK does for the break kept; returns when none was.
void END_AFTER_KEPT_BREAK();
// The program-wide hold and kept break, forgotten at every start.
void RESET_BREAK_HOLD();

// A progress line drawn on the screen at this row (0: none any more): the
// break key's "^C" is written at its start after it has been erased, so that
// no part of the progress stays beside the mark.
void NOTE_PROGRESS_ROW(int row);
