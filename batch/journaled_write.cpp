#include "batch/journaled_write.h"

#include "batch/report.h"
#include "seam/seam.h"

namespace batch {

JournaledWrite::JournaledWrite(const OperationSettings& settings, const char* what_is_spared) : settings_(settings) {
    if (settings.journal.kept) journal_.emplace(settings, what_is_spared);
}

JournaledWrite::~JournaledWrite() {
    if (!begun_ || ended_) return;
    // Ended by a fault, the break key or a signal: how far it came, on the disk.
    journal_->append(journal::mark_line({journal::MarkKind::stopped, number_, written_, 0}), true);
}

void JournaledWrite::begin(const Run& run, std::vector<journal::Cell> cells) {
    if (!kept()) return;
    journal::RunRecord record;
    record.number = journal_->next_run_number();
    record.utc_seconds = PLATFORM_UTC_SECONDS();
    record.program = settings_.program_name;
    record.version = settings_.journal.version;
    record.programmer = settings_.journal.programmer;
    record.label = settings_.journal.label;
    record.operation = run.operation;
    record.argument = run.argument;
    record.file = run.file;
    record.file_sha1 = run.file_sha1;
    record.undoes = run.undoes;
    record.any_value = run.any_value;
    record.cells = std::move(cells);
    if (const int error = journal_->append(journal::run_line(record), true)) {
        end_with_fault(journal_fault(settings_.journal, ERROR_NUMBER_TEXT(error)));
    }
    number_ = record.number;
    begun_ = true;
}

void JournaledWrite::written(int count) {
    if (!begun_) return;
    written_ = count;
    // Not flushed: after a power cut the count may fall short, which --undo
    // does not rely on (it compares every cell of the record).
    journal_->append(journal::mark_line({journal::MarkKind::written, number_, count, 0}), false);
}

void JournaledWrite::complete(int left) {
    if (!begun_) return;
    ended_ = true;
    if (journal_->append(journal::mark_line({journal::MarkKind::complete, number_, 0, left}), true) == 0) return;
    // The cells are written and read back all the same: the next run will
    // take the run for one cut short, and --undo still puts it back.
    report_fault("cannot mark the run complete in the journal " + ShownName(journal_->path()) + ": " +
                 ERROR_NUMBER_TEXT(journal_->failure()) + "; the next run will report it as cut short");
}

}  // namespace batch
