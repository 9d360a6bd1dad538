#include "batch/march_test.h"

#include <algorithm>

namespace batch::march {
namespace {

// One operation of the test on one address, with its place in the test's order.
struct TimedOperation {
    uint64_t order;
    int address;
    bool write;
    uint8_t value;
    int background;
    int read;  // the read's number in its background; -1 for a write
};

// The test's operations on an address, in order.
std::vector<TimedOperation> operations_of(int address) {
    std::vector<TimedOperation> operations;
    for (int background = 0; background < BACKGROUND_COUNT; ++background) {
        int read = 0;
        for (int e = 0; e < ELEMENT_COUNT; ++e) {
            const Element& element = ELEMENTS[e];
            const int step = element.descending ? EAROM_LAST_ADDRESS - address : address;
            for (int i = 0; i < element.count; ++i) {
                const Operation& operation = element.operations[i];
                const uint64_t order = ((static_cast<uint64_t>(background) * ELEMENT_COUNT + static_cast<uint64_t>(e)) *
                                            EAROM_CELLS + static_cast<uint64_t>(step)) * 2 + static_cast<uint64_t>(i);
                operations.push_back({order, address, operation.write, value_of(background, operation.one), background,
                                      operation.write ? -1 : read});
                if (!operation.write) ++read;
            }
        }
    }
    return operations;
}

// The operations on two addresses, in the test's order.
std::vector<TimedOperation> operations_of(int first, int second) {
    std::vector<TimedOperation> operations = operations_of(first);
    const std::vector<TimedOperation> more = operations_of(second);
    operations.insert(operations.end(), more.begin(), more.end());
    std::sort(operations.begin(), operations.end(),
              [](const TimedOperation& a, const TimedOperation& b) { return a.order < b.order; });
    return operations;
}

bool bit_of(uint8_t value, int bit) { return (value >> bit & 1) != 0; }

uint8_t with_bit(uint8_t value, int bit, bool level) {
    return static_cast<uint8_t>(level ? value | 1u << bit : value & ~(1u << bit));
}

// A model of one bit of one cell: its level after a write of level, from the level before.
using BitWrite = bool (*)(bool before, bool written);

// Whether the model, from the level the cell held before the test, predicts every read of the bit.
bool bit_model_explains(const Reads& reads, int address, int bit, BitWrite write) {
    bool level = bit_of(reads.before[static_cast<size_t>(address)], bit);
    for (const TimedOperation& op : operations_of(address)) {
        if (op.write) {
            level = write(level, bit_of(op.value, bit));
        } else if (bit_of(reads.at(op.background, op.read, address), bit) != level) {
            return false;
        }
    }
    return true;
}

bool stuck_explains(const Reads& reads, int address, int bit, bool level) {
    if (bit_of(reads.before[static_cast<size_t>(address)], bit) != level) return false;
    for (const TimedOperation& op : operations_of(address)) {
        if (!op.write && bit_of(reads.at(op.background, op.read, address), bit) != level) return false;
    }
    return true;
}

// A write that changes another bit of the same cell inverts this one.
bool coupling_within_explains(const Reads& reads, int address, int bit, int aggressor_bit) {
    uint8_t cell = reads.before[static_cast<size_t>(address)];
    for (const TimedOperation& op : operations_of(address)) {
        if (op.write) {
            const bool changed = bit_of(cell, aggressor_bit) != bit_of(op.value, aggressor_bit);
            cell = op.value;
            if (changed) cell ^= static_cast<uint8_t>(1u << bit);
        } else if (bit_of(reads.at(op.background, op.read, address), bit) != bit_of(cell, bit)) {
            return false;
        }
    }
    return true;
}

// Two addresses on one cell: every read of either is the last write to either.
bool one_cell_explains(const Reads& reads, int first, int second) {
    if (reads.before[static_cast<size_t>(first)] != reads.before[static_cast<size_t>(second)]) return false;
    uint8_t cell = reads.before[static_cast<size_t>(first)];
    for (const TimedOperation& op : operations_of(first, second)) {
        if (op.write) {
            cell = op.value;
        } else if (reads.at(op.background, op.read, op.address) != cell) {
            return false;
        }
    }
    return true;
}

// The bits of the address that read otherwise than expected.
uint8_t failing_bits(const Reads& reads, int address) {
    uint8_t bits = 0;
    for (int background = 0; background < BACKGROUND_COUNT; ++background) {
        for (int read = 0; read < READS_PER_CELL; ++read) {
            bits |= static_cast<uint8_t>(reads.at(background, read, address) ^ expected(background, read));
        }
    }
    return bits;
}

}  // namespace

uint8_t expected(int background, int read) {
    // The reads of the elements in order: r0, r1, r0, r1, r0.
    return value_of(background, read % 2 == 1);
}

bool coupling_explains(const Reads& reads, int victim, int bit, int aggressor, int aggressor_bit,
                       uint8_t aggressor_before) {
    if (aggressor == victim) return coupling_within_explains(reads, victim, bit, aggressor_bit);
    uint8_t cell = reads.before[static_cast<size_t>(victim)];
    uint8_t other = aggressor_before;
    for (const TimedOperation& op : operations_of(victim, aggressor)) {
        if (op.address == aggressor) {
            if (!op.write) continue;
            const bool changed = bit_of(other, aggressor_bit) != bit_of(op.value, aggressor_bit);
            other = op.value;
            if (changed) cell ^= static_cast<uint8_t>(1u << bit);
        } else if (op.write) {
            cell = op.value;
        } else if (bit_of(reads.at(op.background, op.read, victim), bit) != bit_of(cell, bit)) {
            return false;
        }
    }
    return true;
}

std::vector<CellFault> classify(const Reads& reads) {
    std::vector<CellFault> faults;
    std::array<uint8_t, EAROM_CELLS> open{};  // the failing bits no class explains yet
    std::vector<int> failing;
    for (int address = 0; address < EAROM_CELLS; ++address) {
        const uint8_t bits = failing_bits(reads, address);
        if (bits == 0) continue;
        failing.push_back(address);
        open[static_cast<size_t>(address)] = bits;
    }

    // A bit of its own: stuck, or unable to rise or to fall.
    for (const int address : failing) {
        for (int bit = 0; bit < 8; ++bit) {
            if (!bit_of(open[static_cast<size_t>(address)], bit)) continue;
            std::optional<FaultClass> kind;
            if (stuck_explains(reads, address, bit, false)) kind = FaultClass::stuck_at_0;
            else if (stuck_explains(reads, address, bit, true)) kind = FaultClass::stuck_at_1;
            else if (bit_model_explains(reads, address, bit, [](bool before, bool written) { return before || written; })) {
                kind = FaultClass::cannot_fall;
            } else if (bit_model_explains(reads, address, bit, [](bool before, bool written) { return before && written; })) {
                kind = FaultClass::cannot_rise;
            }
            if (!kind) continue;
            faults.push_back({*kind, static_cast<uint16_t>(address), bit});
            open[static_cast<size_t>(address)] = with_bit(open[static_cast<size_t>(address)], bit, false);
        }
    }

    // Two addresses on one cell: the partner is most often one address line
    // away (a decoder that ignores a line), else any other failing address.
    const bool few = failing.size() <= 64;
    for (const int address : failing) {
        if (open[static_cast<size_t>(address)] == 0) continue;
        std::vector<int> partners;
        for (int line = 0; line < EAROM_ADDRESS_LINES; ++line) partners.push_back(address ^ (1 << line));
        if (few) partners.insert(partners.end(), failing.begin(), failing.end());
        for (const int partner : partners) {
            if (partner == address || open[static_cast<size_t>(partner)] == 0) continue;
            if (!one_cell_explains(reads, address, partner)) continue;
            const int low = std::min(address, partner);
            faults.push_back({FaultClass::one_cell, static_cast<uint16_t>(low), -1,
                              static_cast<uint16_t>(std::max(address, partner))});
            open[static_cast<size_t>(address)] = 0;
            open[static_cast<size_t>(partner)] = 0;
            break;
        }
    }

    // A bit inverted by a write to another bit: of the same cell, or of a
    // cell written before it (below, in the ascending elements) or after it.
    for (const int address : failing) {
        for (int bit = 0; bit < 8; ++bit) {
            if (!bit_of(open[static_cast<size_t>(address)], bit)) continue;
            CellFault fault{FaultClass::coupled, static_cast<uint16_t>(address), bit};
            for (int other = 0; other < 8 && !fault.partner; ++other) {
                if (other != bit && coupling_within_explains(reads, address, bit, other)) {
                    fault.partner = static_cast<uint16_t>(address);
                    fault.partner_bit = other;
                }
            }
            for (const int side : {-1, 1}) {
                const int neighbour = address + side;
                if (fault.partner || neighbour < 0 || neighbour > EAROM_LAST_ADDRESS) continue;
                for (int other = 0; other < 8; ++other) {
                    for (const bool level : {false, true}) {
                        const uint8_t before = with_bit(reads.before[static_cast<size_t>(neighbour)], other, level);
                        if (!coupling_explains(reads, address, bit, neighbour, other, before)) continue;
                        (side < 0 ? fault.aggressor_below : fault.aggressor_above) = true;
                        fault.aggressor_bits = with_bit(fault.aggressor_bits, other, true);
                    }
                }
            }
            if (!fault.partner && fault.aggressor_bits == 0) fault.kind = FaultClass::unexplained;
            faults.push_back(fault);
        }
    }
    std::stable_sort(faults.begin(), faults.end(),
                     [](const CellFault& a, const CellFault& b) { return a.address < b.address; });
    return faults;
}

std::vector<int> aggressor_search_order(const CellFault& fault) {
    std::vector<int> order;
    for (int distance = 1; distance < EAROM_CELLS; ++distance) {
        if (fault.aggressor_below && fault.address - distance >= 0) order.push_back(fault.address - distance);
        if (fault.aggressor_above && fault.address + distance <= EAROM_LAST_ADDRESS) order.push_back(fault.address + distance);
    }
    return order;
}

}  // namespace batch::march
