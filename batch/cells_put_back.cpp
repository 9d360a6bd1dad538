/*
 * Holds the old value of every cell a test may write, carries out the test's writes, and restores
 * the cells at the end. The constructor hands the record to the journal, so the object must exist
 * before the first write. write() then refuses addresses outside the record and tells the journal
 * of each newly changed cell. put_back compares, rewrites and reads back, then completes the
 * journal, and put_back_text words its Outcome for the operator.
 */
#include "batch/cells_put_back.h"

#include <algorithm>
#include <stdexcept>

#include "batch/chip_operations.h"
#include "batch/report.h"
#include "hardware/earom_cells.h"
#include "seam/hex_digits.h"
#include "seam/shown_text.h"

namespace batch {

CellsPutBack::CellsPutBack(const OperationSettings& settings, const char* operation, std::vector<Cell> cells)
    : cells_(std::move(cells)),
      index_(EAROM_CELLS, -1),
      journal_(settings, NOTHING_WRITTEN_BESIDE_JOURNAL),
      written_(cells_.size(), false) {
    // Each address indexes the table unchecked, so the caller must keep it below EAROM_CELLS.
    for (size_t i = 0; i < cells_.size(); ++i) index_[cells_[i].address] = static_cast<int16_t>(i);
    // Each cell in address order, its old value what the test leaves in it.
    std::vector<journal::Cell> record;
    for (const Cell& cell : cells_) record.push_back({cell.address, cell.held, cell.held});
    // Only the journal's copy is sorted; cells_ keeps the caller's order, in which put_back
    // expects now.
    std::sort(record.begin(), record.end(),
              [](const journal::Cell& a, const journal::Cell& b) { return a.address < b.address; });
    JournaledWrite::Run run = JournaledWrite::Run::named(operation);
    run.any_value = true;
    journal_.begin(run, record);
}

int CellsPutBack::index_of(int address) const {
    if (address < 0 || address >= EAROM_CELLS) return -1;
    return index_[static_cast<size_t>(address)];
}

void CellsPutBack::write(int address, uint8_t value) {
    // A test that writes a cell it did not read first could not put it back.
    const int index = index_of(address);
    if (index < 0) throw std::logic_error("a test wrote a cell outside its record");
    WRITE_EAROM(static_cast<int16_t>(address), value);
    // The journal counts the cells the test has changed, each once.
    if (!written_[static_cast<size_t>(index)]) {
        written_[static_cast<size_t>(index)] = true;
        // Later writes to the same cell leave the count alone: 20 writes to each of 2048 cells
        // take it to 2048, not 40960.
        journal_.written(++written_count_);
    }
}

CellsPutBack::Outcome CellsPutBack::put_back(const std::vector<std::optional<uint8_t>>& now, int rounds,
                                             const OperationSettings* settings) {
    OperationSettings quiet;
    quiet.quiet = true;
    ProgressReport progress(settings != nullptr ? *settings : quiet, "put back", static_cast<int>(cells_.size()));
    Outcome outcome;
    std::vector<uint8_t> holds(cells_.size());
    std::vector<bool> written(cells_.size(), false);
    for (size_t i = 0; i < cells_.size(); ++i) {
        // now may be shorter than the record or have gaps; such cells are read here.
        holds[i] = i < now.size() && now[i] ? *now[i] : static_cast<uint8_t>(READ_EAROM(cells_[i].address));
    }
    for (int round = 1;; ++round) {
        for (size_t i = 0; i < cells_.size(); ++i) {
            progress.update(static_cast<int>(i));
            if (holds[i] == cells_[i].held) continue;
            WRITE_EAROM(static_cast<int16_t>(cells_[i].address), cells_[i].held);
            // The value read back, not the one sent, decides whether the cell still counts as
            // wrong, so a cell that did not take it is tried again if a round is left.
            holds[i] = static_cast<uint8_t>(READ_EAROM(cells_[i].address));
            written[i] = true;
        }
        // The last round ends without another full read, so with rounds at 1 the outcome rests on
        // the read-back after each write.
        if (round >= rounds) break;
        bool all_held = true;
        for (size_t i = 0; i < cells_.size(); ++i) {
            holds[i] = static_cast<uint8_t>(READ_EAROM(cells_[i].address));
            all_held = all_held && holds[i] == cells_[i].held;
        }
        if (all_held) break;
    }
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (written[i]) outcome.written.push_back(cells_[i].address);
        if (holds[i] != cells_[i].held) outcome.not_put_back.push_back({cells_[i].address, cells_[i].held, holds[i]});
    }
    // The test ran to its end: a cell it could not put back is named in its
    // lines, and --undo tries it again.
    journal_.complete();
    return outcome;
}

std::string put_back_text(const CellsPutBack::Outcome& outcome) {
    // A chip with a whole line of cells that cannot hold: the first of them.
    constexpr size_t MOST_LISTED = 16;
    // Counts every cell rewritten, those that failed included: with 3 rewritten and 1 still wrong,
    // the text says 3 cells put back and then names the 1.
    const size_t count = outcome.written.size();
    if (count == 0 && outcome.not_put_back.empty()) return "nothing to put back: no cell was left changed";
    std::string text = "put back " + counted(static_cast<long long>(count), "cell", "cells").text();
    if (outcome.not_put_back.empty()) return text + ", every byte read back";
    text += "; could not put back ";
    for (size_t i = 0; i < outcome.not_put_back.size() && i < MOST_LISTED; ++i) {
        const CellsPutBack::NotPutBack& cell = outcome.not_put_back[i];
        if (i > 0) text += ", ";
        text += hex_digits(cell.address, 3) + " (holds " + hex_digits(cell.holds, 2) + ", held " + hex_digits(cell.held, 2) + ")";
    }
    if (outcome.not_put_back.size() > MOST_LISTED) {
        text += " and " + std::to_string(outcome.not_put_back.size() - MOST_LISTED) + " cells more";
    }
    return text;
}

}  // namespace batch
