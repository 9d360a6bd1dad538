// The cells that a test of the chip or of its socket changes: what each held
// before, read before the first write, and the one way the line test and
// the cell test write a cell, so that nothing is written outside the record
// and everything written is put back at the end. The record is journaled
// (batch/journaled_write.h) before the first write: a test killed half-way
// is put back by --undo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/journaled_write.h"
#include "batch/operation_settings.h"

namespace batch {

class CellsPutBack {
public:
    struct Cell {
        uint16_t address;
        uint8_t held;  // read before the test's first write
    };
    // The cells the test may write, each address once; journaled at once as
    // a run of the operation (its option's name: "cell-test"), each cell's
    // old value the one it held (a fault with the journal ends the run).
    CellsPutBack(const OperationSettings& settings, const char* operation, std::vector<Cell> cells);

    // The test's write of a cell of the record (WRITE_EAROM, no read-back:
    // the test reads what it needs).
    void write(int address, uint8_t value);

    struct NotPutBack {
        uint16_t address;
        uint8_t held;   // before the test
        uint8_t holds;  // read back after the last try
    };
    struct Outcome {
        std::vector<uint16_t> written;  // the cells written back, in the record's order
        std::vector<NotPutBack> not_put_back;
    };
    // Writes back, and reads back, each cell of the record that does not
    // hold its old value now. now: what the test last read of each cell of
    // the record, in its order, where it knows (a cell not known is read
    // first). With rounds above 1, the whole record is read again after each
    // round and the cells that lost their value again (a write into one
    // cell that changed another) are written again, up to rounds times. With
    // settings, a progress line "put back" (unless --quiet).
    Outcome put_back(const std::vector<std::optional<uint8_t>>& now, int rounds = 1,
                     const OperationSettings* settings = nullptr);

    const std::vector<Cell>& cells() const { return cells_; }
    // The position of the address in the record, or -1.
    int index_of(int address) const;

private:
    std::vector<Cell> cells_;
    std::vector<int16_t> index_;  // by address: the position in cells_, or -1
    JournaledWrite journal_;
    std::vector<bool> written_;   // by position: written once at least
    int written_count_ = 0;
};

// "put back 12 cells, every byte read back"; "put back 2048 cells; could not
// put back 0A0 (holds F7, held FF)"; "nothing to put back: no cell was left
// changed".
std::string put_back_text(const CellsPutBack::Outcome& outcome);

}  // namespace batch
