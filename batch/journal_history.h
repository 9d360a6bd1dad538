// What a programmer's journal says of its runs, as pure functions over the
// journal read: which runs stand undone, which run --undo takes, which run cut
// short the start of a run reports, and what an undo puts back given the
// cells as they hold now.
//
// An undo is a run of its own: it undoes its run while it ended complete,
// left no cell as it was, and is not undone itself; so --undo after --undo
// puts back what the first undo changed. An undo that did not get that far
// (cut short, or cells left as they were) is finished by the next --undo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "batch/journal_record.h"

namespace batch::journal {

// For each run of the journal, oldest first: whether it stands undone.
std::vector<bool> undone_runs(const Journal& journal);

// The index of the run that --undo takes: the newest not undone, or the run
// that an unfinished undo was undoing. None when every run is undone.
std::optional<size_t> undo_target(const Journal& journal, const std::vector<bool>& undone);

// The index of the run numbered number, if the journal holds it.
std::optional<size_t> run_index(const Journal& journal, int number);

// A run that did not end complete, and that neither an undo run to its end
// (whatever cells it left as they were) nor a later complete run over all its
// cells has settled: what the next run's first line reports. takes_plain_undo: --undo alone puts it back (otherwise
// --undo=RUN does).
struct CutShortRun {
    size_t index = 0;
    bool takes_plain_undo = false;
};
std::optional<CutShortRun> cut_short_run(const Journal& journal, const std::vector<bool>& undone);

// A cell that holds neither what the run found there nor what it wrote:
// something else changed it since.
struct ChangedSince {
    uint16_t address = 0;
    uint8_t holds = 0;
    uint8_t old_value = 0;
    uint8_t written = 0;
};

struct UndoPlan {
    // The cells to write, in address order: old_value what each holds now,
    // new_value what the undone run found there (the undo's own record).
    std::vector<Cell> put_back;
    std::vector<ChangedSince> changed_since;  // put back only with force
    int already_old = 0;                      // hold the old value already
};

// holds[i]: what the run's i-th cell holds now. Of a run that writes any
// value (a test), every cell that differs from its old value is put back.
UndoPlan plan_undo(const RunRecord& run, const std::vector<uint8_t>& holds, bool force);

}  // namespace batch::journal
