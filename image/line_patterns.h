// Patterns in one chip image that a fault of the lines between the 8255 and
// the chip's socket leaves in every read of the chip: an address line that
// does not reach the socket makes the cells with that line at 1 answer as
// those with it at 0 (or the other way round), and a data line held at one
// level gives that bit the same level in every cell. An image may of course
// hold such a pattern by design (a 1 KiB program burned twice, ASCII text):
// these are facts about the bytes, for a hint or a comparison, never a verdict.
//
// Pure functions of the 2048 cells: no seam, no state, no allocation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "image/chip_image.h"

namespace image {

inline constexpr int address_line_count = 11;  // A0-A10
inline constexpr int data_line_count = 8;      // D0-D7

// Whether every cell holds the same byte (an erased or filled chip): such an
// image shows every pattern below and tells nothing about the lines.
bool holds_one_value(const ChipCells& cells);

// Whether the cells with A(line) = 1 hold the bytes of those with A(line) = 0:
// cells[x | 1 << line] == cells[x] for every x. line 10: the upper half is a
// copy of the lower half. line outside 0 to 10: false.
bool address_line_repeats(const ChipCells& cells, int line);

// The address lines that repeat, bit k for A(k) (0 to 7FFh).
uint16_t repeating_address_lines(const ChipCells& cells);

// The data bits that hold one level in every cell: mask has bit k for D(k),
// levels the level of each bit in mask (0 outside it).
struct ConstantBits {
    uint8_t mask = 0;
    uint8_t levels = 0;
};
ConstantBits constant_data_bits(const ChipCells& cells);

// What a whole read's hint names: the address lines that repeat, or else the
// one data bit held at one level while each of the seven others varies (a
// nearly erased chip with a few bytes burned holds several bits at 1, which
// says nothing of the lines). Nothing (nullopt) when the image is one value
// throughout or shows neither pattern; address lines win over the data bit
// (a data line fault does not make cells repeat).
struct LineHint {
    uint16_t address_lines = 0;  // bit k: A(k) repeats; 0 when data_bits names the finding
    ConstantBits data_bits;      // one bit; used only when address_lines is 0
};
std::optional<LineHint> line_fault_hint(const ChipCells& cells);

}  // namespace image
