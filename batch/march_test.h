// March C- with four data backgrounds, and what its reads say of each cell,
// as pure functions: the test's operations in their order, and the fault
// class that explains a cell's reads.
//
// March C- (van de Goor): ⇕(w0); ⇑(r0,w1); ⇑(r1,w0); ⇓(r0,w1); ⇓(r1,w0); ⇕(r0),
// ten operations a cell, five of them writes. "0" is the background's byte
// and "1" its complement; with the backgrounds 00, 55, 33 and 0F every pair
// of bits of a byte is once written alike and once apart, so that a fault
// between two bits of one cell shows as well as one between cells.
//
// A cell whose reads all came back as expected passes. For one that did
// not, each fault model (a bit stuck at 0 or 1, a bit that cannot rise or
// cannot fall, a bit inverted by a write that changes another bit of the
// cell, or of a cell below or above it, two addresses reaching one cell) is
// played over the same operations from what the cell held before the test;
// the one that predicts every read is the cell's class. Which cell below or
// above is the aggressor, no read of the test can tell (only whether it was
// written before or after the victim in each element): the cell test looks
// for it afterwards with a few writes (aggressor_search_order).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "seam/chip_geometry.h"

namespace batch::march {

inline constexpr uint8_t BACKGROUNDS[] = {0x00, 0x55, 0x33, 0x0F};
inline constexpr int BACKGROUND_COUNT = 4;
inline constexpr int ELEMENT_COUNT = 6;
inline constexpr int READS_PER_CELL = 5;   // in each background
inline constexpr int WRITES_PER_CELL = 5;  // in each background

// One operation of an element on one cell: a read expecting, or a write of,
// the background (one false) or its complement.
struct Operation {
    bool write;
    bool one;
};

struct Element {
    bool descending;  // ⇓; ⇑ and ⇕ ascend
    int count;
    Operation operations[2];
};

inline constexpr Element ELEMENTS[ELEMENT_COUNT] = {
    {false, 1, {{true, false}}},                  // ⇕(w0)
    {false, 2, {{false, false}, {true, true}}},   // ⇑(r0,w1)
    {false, 2, {{false, true}, {true, false}}},   // ⇑(r1,w0)
    {true, 2, {{false, false}, {true, true}}},    // ⇓(r0,w1)
    {true, 2, {{false, true}, {true, false}}},    // ⇓(r1,w0)
    {false, 1, {{false, false}}},                 // ⇕(r0)
};

// The byte an operation reads or writes in a background.
constexpr uint8_t value_of(int background, bool one) {
    return static_cast<uint8_t>(one ? ~BACKGROUNDS[background] : BACKGROUNDS[background]);
}

// The address visited at step (0 to 2047) of an element.
constexpr int address_at(const Element& element, int step) {
    return element.descending ? EAROM_LAST_ADDRESS - step : step;
}

// What the test read: each cell before the first write, and each read of
// the test, by background, read (0 to 4 in a background) and address.
struct Reads {
    std::array<uint8_t, EAROM_CELLS> before{};
    std::vector<uint8_t> during = std::vector<uint8_t>(BACKGROUND_COUNT * READS_PER_CELL * EAROM_CELLS, 0);

    uint8_t& at(int background, int read, int address) {
        return during[static_cast<size_t>((background * READS_PER_CELL + read) * EAROM_CELLS + address)];
    }
    uint8_t at(int background, int read, int address) const {
        return during[static_cast<size_t>((background * READS_PER_CELL + read) * EAROM_CELLS + address)];
    }
    // What the cell was last read to hold (the last element's read).
    uint8_t last(int address) const { return at(BACKGROUND_COUNT - 1, READS_PER_CELL - 1, address); }
};

// The byte the test expected of that read.
uint8_t expected(int background, int read);

enum class FaultClass : uint8_t {
    stuck_at_0,
    stuck_at_1,
    cannot_rise,
    cannot_fall,
    coupled,      // the bit is inverted by a write that changes another bit
    one_cell,     // two addresses reach one cell
    unexplained,  // the bit fails, and no class above explains its reads
};

struct CellFault {
    FaultClass kind;
    uint16_t address;
    int bit = -1;  // -1 for one_cell: the whole byte
    // coupled: the aggressor, where known (the same address for a bit of the
    // same cell); one_cell: the other address.
    std::optional<uint16_t> partner;
    int partner_bit = -1;
    // coupled, partner not known: where to look for the aggressor.
    bool aggressor_below = false;
    bool aggressor_above = false;
    uint8_t aggressor_bits = 0;  // the bits of the aggressor that may be it
};

// Every faulty cell's faults, in address order: each bit of a cell its own
// (one_cell: one entry for the pair, at the lower address). Addresses whose
// every read came back as expected have none.
std::vector<CellFault> classify(const Reads& reads);

// Whether a write to aggressor that changes aggressor_bit inverting the
// victim's bit explains every read of that bit, given what the aggressor
// held before the test.
bool coupling_explains(const Reads& reads, int victim, int bit, int aggressor, int aggressor_bit,
                       uint8_t aggressor_before);

// The cells in the order the cell test writes them to find the aggressor of
// a coupled bit: the nearest first, on the sides the reads allow.
std::vector<int> aggressor_search_order(const CellFault& fault);

}  // namespace batch::march
