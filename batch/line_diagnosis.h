// What the line test makes of its reads and writes, as pure functions: which
// cells it probes, which of them it must write to tell the address lines
// apart, the bytes it writes, and the faults of the lines between the 8255
// and the socket that explain what it read back.
//
// The faults are named by matching: each fault of one line or between two
// (and each pair of such faults) predicts what the probes would read; the
// smallest set of faults that predicts exactly what was read, if only one
// does, is the diagnosis. An address line that does not reach the socket
// cannot be told stuck at 0 from stuck at 1 or open, from the PC's side: in
// each case every address reaches the cell of the address with that line
// at one level, and which level the chip sees leaves no trace in any read.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "seam/chip_geometry.h"

namespace batch::lines {

inline constexpr int ADDRESS_LINES = EAROM_ADDRESS_LINES;
inline constexpr int DATA_LINES = EAROM_DATA_LINES;

enum class FaultKind : uint8_t {
    stuck_low,          // a data line that reads 0 whatever is written
    stuck_high,         // a data line that reads 1 (stuck at 1, or open: pulled up)
    not_reaching,       // an address line stuck at either level, or open
    shorted_low_wins,   // two lines carry the AND of what drives them
    shorted_high_wins,  // two lines carry the OR
};

struct LineFault {
    FaultKind kind;
    int line;
    int other = -1;  // the second line of a short (greater than line)
    bool operator==(const LineFault&) const = default;
};

// The byte or address that the lines carry when value is driven onto them.
uint16_t through_faults(const std::vector<LineFault>& faults, uint16_t value);

// ---- the address lines ----

// Cell 0 and each single line set (001, 002 ... 400), then 7FF and 7FF with
// each single line clear: a line that does not reach the socket makes two
// probes answer as one in each half; a short makes three answer as one in
// one half and two in the other.
std::vector<uint16_t> address_probes();

// The probes whose value read another probe shares: only writes can tell
// these apart. Every other probe holds a byte no other probe holds, so it
// reaches a cell of its own. Indexes into reads, in increasing order.
std::vector<size_t> probes_to_write(const std::vector<uint8_t>& reads);

// count distinct bytes to write, none of them in keep: bytes of even parity,
// so that a cell that gains or loses one bit reads none of them.
std::vector<uint8_t> probe_values(size_t count, const std::vector<uint8_t>& keep);

struct AddressVerdict {
    std::vector<LineFault> faults;  // empty with nothing unexplained: each line reaches the socket
    // Probes that answer as one where no fault of one or two lines would have them.
    std::vector<std::vector<uint16_t>> unexplained;
    // Probes that do not hold what was written into them (a fault of the cell).
    struct CellFault {
        uint16_t address;
        uint8_t wrote;
        uint8_t read;
    };
    std::vector<CellFault> faulty_cells;
};

// probes: every probe; written: the probes written (as probes_to_write
// chose them, in the order of their writes) and values what each was given;
// after: what each written probe read after all the writes.
AddressVerdict judge_address_lines(const std::vector<uint16_t>& probes, const std::vector<size_t>& written,
                                   const std::vector<uint8_t>& values, const std::vector<uint8_t>& after);

// ---- the data lines ----

// Written into one cell and read back: walking ones, then FF. Each line
// stuck at either level, open, or shorted to another reads back otherwise.
std::vector<uint8_t> data_patterns();

struct DataReading {
    uint8_t wrote;
    uint8_t read;
};

struct DataVerdict {
    std::vector<LineFault> faults;  // empty, with neither below: each line reaches the socket
    // The cell's own fault, not the lines': its bits wrong_bits do not take
    // what is written, while the other reads show those lines doing what the
    // matching line fault would not let them.
    bool cell_at_fault = false;
    // No fault of one or two lines explains the readings.
    bool unexplained = false;
    uint8_t wrong_bits = 0;  // the bits that did not read back as written
};

// readings: the patterns through the test's cell; other_reads: every other
// read of the run, through the same lines (a data line held at 0 keeps its
// bit at 0 in all of them).
DataVerdict judge_data_lines(const std::vector<DataReading>& readings, const std::vector<uint8_t>& other_reads);

}  // namespace batch::lines
