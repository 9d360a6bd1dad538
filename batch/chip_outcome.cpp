/*
 * Folds a chip's events one by one into its outcome: a kind of event handled here sets its own
 * fields, and other kinds change nothing.
 */
#include "batch/chip_outcome.h"

namespace batch {

void ChipOutcome::take(const Event& event) {
    if (end) return;
    if (const auto* fault = std::get_if<FaultLine>(&event)) {
        // An empty message stands for no fault yet, so later faults leave the first one's text
        // alone.
        if (message.empty()) message = fault->text.text();
    } else if (const auto* used = std::get_if<FileUsed>(&event)) {
        file = used->name;
        file_sha1 = used->sha1;
    } else if (const auto* known = std::get_if<CellsKnown>(&event)) {
        cells = known->cells;
    } else if (const auto* written = std::get_if<CellsWritten>(&event)) {
        // A later count replaces an earlier one; nothing is added up.
        cells_written = written->count;
    } else if (const auto* differing = std::get_if<CellsDiffering>(&event)) {
        cells_differing = differing->count;
    } else if (const auto* unstable = std::get_if<UnstableCells>(&event)) {
        unstable_cells = unstable->count;
    } else if (std::holds_alternative<DryRun>(event)) {
        dry_run = true;
    } else if (const auto* ended = std::get_if<ChipEnd>(&event)) {
        end = *ended;
    }
}

}  // namespace batch
