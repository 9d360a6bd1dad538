#include "batch/journal_history.h"

#include <algorithm>

namespace batch::journal {
namespace {

// An undo that put back every cell of its run.
bool finished_undo(const JournaledRun& run) {
    return run.record.undoes && run.end == RunEnd::complete && run.left == 0;
}

// Whether every cell of earlier is among the cells of later (both in address order).
bool covers(const RunRecord& later, const RunRecord& earlier) {
    return std::includes(later.cells.begin(), later.cells.end(), earlier.cells.begin(), earlier.cells.end(),
                         [](const Cell& a, const Cell& b) { return a.address < b.address; });
}

}  // namespace

std::optional<size_t> run_index(const Journal& journal, int number) {
    for (size_t i = 0; i < journal.runs.size(); ++i) {
        if (journal.runs[i].record.number == number) return i;
    }
    return std::nullopt;
}

std::vector<bool> undone_runs(const Journal& journal) {
    std::vector<bool> undone(journal.runs.size(), false);
    // An undo names an earlier run: from the newest down, each undo's own
    // state is known before the run it undoes is looked at.
    for (size_t i = journal.runs.size(); i-- > 0;) {
        const JournaledRun& run = journal.runs[i];
        if (!finished_undo(run) || undone[i]) continue;
        if (const auto target = run_index(journal, *run.record.undoes)) undone[*target] = true;
    }
    return undone;
}

std::optional<size_t> undo_target(const Journal& journal, const std::vector<bool>& undone) {
    for (size_t i = journal.runs.size(); i-- > 0;) {
        if (undone[i]) continue;
        const JournaledRun& run = journal.runs[i];
        if (run.record.undoes && !finished_undo(run)) {
            const auto target = run_index(journal, *run.record.undoes);
            if (target && !undone[*target]) return target;
        }
        return i;
    }
    return std::nullopt;
}

std::optional<CutShortRun> cut_short_run(const Journal& journal, const std::vector<bool>& undone) {
    const auto plain = undo_target(journal, undone);
    for (size_t i = journal.runs.size(); i-- > 0;) {
        const JournaledRun& run = journal.runs[i];
        if (run.end == RunEnd::complete || undone[i]) continue;
        // An unfinished undo whose run was undone since.
        if (run.record.undoes) {
            const auto target = run_index(journal, *run.record.undoes);
            if (target && undone[*target]) continue;
        }
        // Written over whole by a later complete run, or undone to the end
        // (the cells it left named then, and left by the operator's choice).
        bool settled = false;
        for (size_t later = i + 1; later < journal.runs.size() && !settled; ++later) {
            const JournaledRun& next = journal.runs[later];
            if (next.end != RunEnd::complete) continue;
            settled = covers(next.record, run.record) || (next.record.undoes == run.record.number && !undone[later]);
        }
        if (settled) continue;
        bool plain_takes_it = plain == i;
        if (!plain_takes_it && run.record.undoes && plain) {
            plain_takes_it = journal.runs[*plain].record.number == *run.record.undoes;
        }
        return CutShortRun{i, plain_takes_it};
    }
    return std::nullopt;
}

UndoPlan plan_undo(const RunRecord& run, const std::vector<uint8_t>& holds, bool force) {
    UndoPlan plan;
    for (size_t i = 0; i < run.cells.size() && i < holds.size(); ++i) {
        const Cell& cell = run.cells[i];
        const uint8_t now = holds[i];
        if (now == cell.old_value) {
            ++plan.already_old;
            continue;
        }
        // A test's patterns: whatever the cell holds but its old value is the run's.
        if (now != cell.new_value && !run.any_value) {
            plan.changed_since.push_back({cell.address, now, cell.old_value, cell.new_value});
            if (!force) continue;
        }
        plan.put_back.push_back({cell.address, now, cell.old_value});
    }
    return plan;
}

}  // namespace batch::journal
