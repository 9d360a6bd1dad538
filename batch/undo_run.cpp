/*
 * Puts the cells of a journaled run back to their old values, lists the runs of the journal, and
 * tells of a run that was cut short. undo_run chooses a run, reads what its cells hold now and has
 * a plan made from the two; a dry run only reports that plan, while a real one writes it as a
 * journaled run of its own. The journal is first read without changing it, through
 * look_at_journal, which show_history and report_run_cut_short use as well. Cell values are
 * matched to the run by position, so the order of its cells matters throughout.
 */
#include "batch/undo_run.h"

#include "batch/chip_operations.h"
#include "batch/journal_file.h"
#include "batch/journal_history.h"
#include "batch/journaled_write.h"
#include "batch/report.h"
#include "batch/run_log.h"
#include "console/break_key.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "image/chip_image.h"
#include "seam/hex_digits.h"
#include "seam/seam.h"

namespace batch {
namespace {

using journal::JournaledRun;

// "2026-12-25 03:10" in the local time.
std::string local_time_text(int64_t utc_seconds) {
    // The offset is added to the seconds themselves, so that the UTC formatter shows the local
    // clock. From "2026-12-25T03:10:15Z" the next line keeps the date and "03:10"; the seconds and
    // the Z, which would be untrue here, fall away.
    const std::string text = utc_time_text(utc_seconds + PLATFORM_UTC_OFFSET_SECONDS(utc_seconds));
    return text.substr(0, 10) + " " + text.substr(11, 5);
}

ShownText hex2(uint8_t value) { return ShownText::own(hex_digits(value, 2)); }
ShownText hex3(unsigned address) { return ShownText::own(hex_digits(address, 3)); }

// "--fill=00 of 2026-12-25 03:10"
ShownText run_words(const journal::RunRecord& run) {
    return journal::operation_words(run) + " of " + ShownText::own(local_time_text(run.utc_seconds));
}

ShownText programmer_name(const OperationSettings& settings) { return ShownName(settings.journal.shown_programmer); }

// What each cell of the run holds now, read through the cell routines.
std::vector<uint8_t> cells_now(const OperationSettings& settings, const journal::RunRecord& run) {
    // holds[i] belongs to run.cells[i]; plan_undo and cells_after are given the two lists side by
    // side, so no cell may be skipped or reordered here.
    std::vector<uint8_t> holds;
    holds.reserve(run.cells.size());
    ProgressReport progress(settings, "journal", static_cast<int>(run.cells.size()));
    for (const journal::Cell& cell : run.cells) {
        ACT_ON_BREAK();
        progress.update(static_cast<int>(holds.size()));
        holds.push_back(static_cast<uint8_t>(READ_EAROM(cell.address)));
    }
    return holds;
}

// The run's cells as the undo leaves them: each one put back holds its old
// value, every other the value it held.
image::ChipImage cells_after(const journal::RunRecord& run, const std::vector<uint8_t>& holds,
                             const journal::UndoPlan& plan) {
    image::ChipImage known;
    for (size_t i = 0; i < run.cells.size() && i < holds.size(); ++i) {
        // Only the run's cells are marked as given, since nothing was read of the others.
        known.cells[run.cells[i].address] = holds[i];
        known.given[run.cells[i].address] = true;
    }
    // Comes second so that the values put back replace those read before the undo. In the plan,
    // new_value is the value the undo writes, which is the old value of the run being undone.
    for (const journal::Cell& cell : plan.put_back) known.cells[cell.address] = cell.new_value;
    return known;
}

// Without force, a cell reads for example "1A3 holds 33, neither the old 5A nor the written 00;
// left as it is (--force puts back 5A)".
ShownText changed_since_line(const journal::ChangedSince& cell, bool force) {
    const ShownText what = hex3(cell.address) + " holds " + hex2(cell.holds) + ", neither the old " +
                           hex2(cell.old_value) + " nor the written " + hex2(cell.written) + "; ";
    if (force) return what + "put back " + hex2(cell.old_value) + " (--force)";
    return what + "left as it is (--force puts back " + hex2(cell.old_value) + ")";
}

ShownText end_words(const JournaledRun& run) {
    switch (run.end) {
        case journal::RunEnd::complete:
            if (run.left == 0) return "complete";
            return "complete, " + counted(run.left, "left as it was", "left as they were");
        // Every end other than complete is shown as cut short, with the number of cells written
        // until then.
        default: return "cut short after " + decimal(run.cells_written);
    }
}

// The journal as a dry run finds it (changing no file), or a fault.
journal::Journal looked_at(const OperationSettings& settings, const char* what_is_spared) {
    JournalLook look = look_at_journal(settings.journal);
    const ShownText journal_name = ShownName(journal_path(settings.journal));
    switch (look.state) {
        case JournalLook::State::in_use:
            end_with_fault("the journal " + journal_name + " is in use by another run on " + programmer_name(settings) +
                               "; let that run end first");
        case JournalLook::State::unreadable:
            end_with_fault("cannot read the journal " + journal_name + ": " + ERROR_NUMBER_TEXT(look.error));
        case JournalLook::State::damaged:
            report_file_fault(journal_path(settings.journal), 0,
                                  "record " + decimal(look.damaged_record) + " is damaged; " + what_is_spared);
            END_PROGRAM(FAULT_STATUS);
        // What remains is a journal that could be looked at; it is moved out of the local look,
        // not copied.
        default: return std::move(look.journal);
    }
}

// The run that --undo (or --undo=RUN) takes in the journal, or the run's end with its fault line.
size_t target_of(const OperationSettings& settings, const journal::Journal& runs, std::optional<int> run_number) {
    // One flag for each run, at the same index as in runs.runs. The number a user gives is not
    // such an index, so run_index translates it below.
    const std::vector<bool> undone = journal::undone_runs(runs);
    if (!run_number) {
        const auto target = journal::undo_target(runs, undone);
        if (!target) end_with_fault("no run to undo on " + programmer_name(settings));
        return *target;
    }
    const auto target = journal::run_index(runs, *run_number);
    if (!target) {
        end_with_fault("no run " + decimal(*run_number) + " in the journal of " + programmer_name(settings) + " (" +
                           ShownName(settings.program_name) + " --history lists them)");
    }
    // A run already undone is refused when named, so that its old values are not put back a second
    // time over later writes.
    if (undone[*target]) {
        end_with_fault("run " + decimal(*run_number) + " on " + programmer_name(settings) + " is undone already");
    }
    return *target;
}

}  // namespace

int undo_run(const OperationSettings& settings, std::optional<int> run_number) {
    if (!settings.journal.kept) end_with_fault("no run to undo on " + programmer_name(settings));
    // A look first, which makes nothing: a run with nothing to undo touches
    // neither the journal nor the port. Then the port, as for every write;
    // a real undo then holds the journal locked and reads it again.
    const journal::Journal looked = looked_at(settings, "nothing undone");
    size_t target = target_of(settings, looked, run_number);
    WRITE_8255('D', MODE_ALL_OUTPUTS);
    std::optional<JournaledWrite> journal;
    if (!settings.dry_run) {
        journal.emplace(settings, "nothing undone");
        // Chosen again, because another run may have changed the journal between the first look
        // and the lock. An index from the first look need not fit the journal read now, and a
        // plain --undo may now mean a different run.
        target = target_of(settings, journal->journal(), run_number);
    }
    // A dry run keeps to the first look, having opened no journal for writing.
    const journal::Journal& runs = journal ? journal->journal() : looked;
    const journal::RunRecord& run = runs.runs[target].record;

    const std::vector<uint8_t> holds = cells_now(settings, run);
    const journal::UndoPlan plan = journal::plan_undo(run, holds, settings.force);
    for (const journal::ChangedSince& cell : plan.changed_since) {
        report_result(changed_since_line(cell, settings.force));
    }
    // With force no cell is left, though the changed ones are still listed above. Three changed
    // cells thus give left 3 and CHIP_DIFFERS_STATUS without force, and left 0 and DONE_STATUS
    // with it.
    const int left = settings.force ? 0 : static_cast<int>(plan.changed_since.size());
    const ShownText left_note =
        left == 0 ? ShownText() : "; " + counted(left, "left as it is", "left as they are");
    const int status = left == 0 ? DONE_STATUS : CHIP_DIFFERS_STATUS;
    report(CellsDiffering{left});
    if (settings.dry_run) {
        report(DryRun{});
        // One read for each cell of the run, then a write and a read back for each cell put back:
        // 10 cells with 4 to put back count as 14 reads and 4 writes. The 64-bit factors keep the
        // products from being computed in a narrower type.
        const uint64_t us = run.cells.size() * uint64_t{READ_EAROM_FLOOR_US} +
                            plan.put_back.size() * uint64_t{WRITE_EAROM_FLOOR_US + READ_EAROM_FLOOR_US};
        report_result("would put back " + decimal(static_cast<long long>(plan.put_back.size())) +
                                        " cells of " + run_words(run) + left_note + "; about " + seconds_text(us));
        return status;
    }
    JournaledWrite::Run undo = JournaledWrite::Run::named(
        "undo", run_number ? std::optional<std::string>(std::to_string(*run_number)) : std::nullopt);
    // Ties the undo to the run it takes back; show_history prints it as "(of run N)".
    undo.undoes = run.number;
    // journal holds a value here, as the dry run has returned above.
    const int written = write_journaled_cells(settings, *journal, undo, plan.put_back, "undo", left);
    // Must follow the write: until then the cells put back do not hold the values that cells_after
    // gives them.
    learn_every_cell(settings, cells_after(run, holds, plan));

    ShownText line = "undid " + run_words(run) + ": ";
    // Both have to be zero. When nothing was written but cells were left, those cells do not hold
    // their old values, so the other branch reports 0 cells put back and how many were left.
    if (written == 0 && left == 0) {
        line += "every cell already held its old value; nothing written";
    } else {
        line += "put back " + counted(written, "cell", "cells") + ", every byte read back";
        if (plan.already_old > 0) line += "; " + decimal(plan.already_old) + " already held it";
        line += left_note;
    }
    report_result(line);
    return status;
}

int show_history(const OperationSettings& settings) {
    const journal::Journal runs = looked_at(settings, "nothing listed");
    if (runs.runs.empty()) {
        report_result("no journaled run on " + programmer_name(settings));
        return DONE_STATUS;
    }
    const std::vector<bool> undone = journal::undone_runs(runs);
    // Goes from the last run in the journal to the first. The test comes before the decrement
    // takes effect, so three runs give 2, 1, 0 and an empty list would give no turn, without the
    // unsigned index wrapping inside the loop.
    for (size_t i = runs.runs.size(); i-- > 0;) {
        const JournaledRun& run = runs.runs[i];
        ShownText line = decimal(run.record.number) + "  " + ShownText::own(local_time_text(run.record.utc_seconds)) +
                         "  " + journal::operation_words(run.record);
        if (run.record.undoes) line += " (of run " + decimal(*run.record.undoes) + ")";
        line += "  " + counted(static_cast<long long>(run.record.cells.size()), "cell", "cells") + "  " + end_words(run);
        if (undone[i]) line += "  undone";
        report_result(line);
    }
    return DONE_STATUS;
}

void report_run_cut_short(const OperationSettings& settings) {
    const JournalLook look = look_at_journal(settings.journal);
    // Unlike looked_at, a journal in use, unreadable or damaged is passed over in silence here and
    // does not end the program.
    if (look.state != JournalLook::State::read) return;
    const auto found = journal::cut_short_run(look.journal, journal::undone_runs(look.journal));
    if (!found) return;
    const JournaledRun& run = look.journal.runs[found->index];
    // The time alone for a run of today.
    const std::string when = local_time_text(run.record.utc_seconds);
    const std::string today = local_time_text(PLATFORM_UTC_SECONDS());
    // Compares only the ten characters of the date; when they match, "2026-12-25 03:10" is cut to
    // "03:10".
    const ShownText time = ShownText::own(when.compare(0, 10, today, 0, 10) == 0 ? when.substr(11) : when);
    const ShownText undo = ShownName(settings.program_name) + " --undo";
    ShownText line = found->takes_plain_undo ? ShownText("the last run on ") : ShownText("a run on ");
    line += programmer_name(settings) + " (" + journal::operation_words(run.record) + " of " + time;
    if (!found->takes_plain_undo) line += ", run " + decimal(run.record.number);
    line += ") was cut short after " + decimal(run.cells_written) + " of " +
            decimal(static_cast<long long>(run.record.cells.size())) + " cells; " + undo;
    // Where a plain --undo would not take this run, the option shown carries its number, as in
    // "--undo=12", the same number as named in the brackets.
    if (!found->takes_plain_undo) line += "=" + decimal(run.record.number);
    report_fault(line + " puts them back");
}

}  // namespace batch
