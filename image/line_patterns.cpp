/*
 * Tests an image for the marks of a faulty address or data line. line_fault_hint sets the order:
 * an image of one value is turned away first, then repeating address lines are sought, and only
 * without them a single constant data bit.
 */
#include "image/line_patterns.h"

#include <bit>

namespace image {

bool holds_one_value(const ChipCells& cells) {
    for (const uint8_t cell : cells) {
        if (cell != cells[0]) return false;
    }
    return true;
}

bool address_line_repeats(const ChipCells& cells, int line) {
    if (line < 0 || line >= EAROM_ADDRESS_LINES) return false;
    const int step = 1 << line;
    for (int address = 0; address < EAROM_CELLS; ++address) {
        if ((address & step) != 0) continue;
        if (cells[static_cast<size_t>(address)] != cells[static_cast<size_t>(address | step)]) return false;
    }
    return true;
}

uint16_t repeating_address_lines(const ChipCells& cells) {
    uint16_t lines = 0;
    for (int line = 0; line < EAROM_ADDRESS_LINES; ++line) {
        if (address_line_repeats(cells, line)) lines = static_cast<uint16_t>(lines | 1u << line);
    }
    return lines;
}

ConstantBits constant_data_bits(const ChipCells& cells) {
    uint8_t ever_one = 0;
    uint8_t ever_zero = 0;
    for (const uint8_t cell : cells) {
        ever_one = static_cast<uint8_t>(ever_one | cell);
        ever_zero = static_cast<uint8_t>(ever_zero | ~cell);
    }
    // A bit seen at both levels drops out: cells 41h and 43h alone would give mask FDh and levels
    // 41h.
    const uint8_t mask = static_cast<uint8_t>(~(ever_one & ever_zero));
    return {mask, static_cast<uint8_t>(ever_one & mask)};
}

std::optional<LineHint> line_fault_hint(const ChipCells& cells) {
    if (holds_one_value(cells)) return std::nullopt;
    LineHint hint;
    hint.address_lines = repeating_address_lines(cells);
    if (hint.address_lines != 0) return hint;
    hint.data_bits = constant_data_bits(cells);
    if (std::popcount(hint.data_bits.mask) == 1) return hint;
    return std::nullopt;
}

}  // namespace image
