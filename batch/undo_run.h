// The operations on a programmer's journal: --undo puts back the old cells
// of a journaled run, --history lists the runs, and the first line of a run
// reports one that was cut short.
//
//   undid --fill=00 of 2026-12-25 03:10: put back 2048 cells, every byte read back
//   1A3 holds 12, neither the old 5A nor the written 00; left as it is (--force puts back 5A)
//   earom: the last run on c.img (--fill=00 of 03:10) was cut short after 419 of 2048 cells;
//       earom --undo puts them back
#pragma once

#include <optional>

#include "batch/operation_settings.h"

namespace batch {

// --undo (run: --undo=RUN, else the run journal_history.h's undo_target
// takes): every cell of the run that holds what the run wrote gets back what
// it held before, through the -u write path, journaled itself; a cell that
// holds neither is named and left as it is unless settings.force (status 3).
// With settings.dry_run, says what it would put back and writes nothing.
int undo_run(const OperationSettings& settings, std::optional<int> run);

// --history: the journaled runs, newest first, one line each: the run's
// number, its local time, its operation, its cells, how it ended, undone.
int show_history(const OperationSettings& settings);

// The line of a run cut short that the journal holds, on standard error, if
// there is one; nothing for a journal missing, in use or damaged.
void report_run_cut_short(const OperationSettings& settings);

}  // namespace batch
