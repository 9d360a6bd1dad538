// A chip's 2048 cells as a value in memory, and which of them a file gives.
//
// The batch operations turn a whole file into a ChipImage (checking all of it
// before the chip is touched), then write the image to the chip or compare it
// with the chip; a read of the chip gives an image that is written to a file.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include "seam/chip_geometry.h"

namespace image {

inline constexpr uint8_t erased_cell = 0xFF;

// The 2048 cells alone, every one of them.
using ChipCells = std::array<uint8_t, EAROM_CELLS>;

struct ChipImage {
    std::array<uint8_t, EAROM_CELLS> cells;
    std::bitset<EAROM_CELLS> given;  // the cells that the file gives a value

    ChipImage() { cells.fill(erased_cell); }
    int given_count() const { return static_cast<int>(given.count()); }
};

// What is wrong with a load file, and where: line 0 where the file has no
// lines (a raw image).
struct LoadFault {
    int line;
    std::string message;
};

struct LoadResult {
    ChipImage image;
    std::optional<LoadFault> fault;  // when set, nothing of the image may be used
};

// Collects the bytes of a file into an image. The file's addresses are taken
// relative to offset (a processor that sees the chip at F800h gives F800h
// for cell 0); a byte outside the chip, or a second byte for a cell with
// another value, is a fault.
class ImageBuilder {
public:
    explicit ImageBuilder(uint64_t offset = 0) : offset_(offset) {}

    // An empty result when the byte was taken; otherwise the fault's message.
    std::optional<std::string> put(uint64_t address, uint8_t value);

    const ChipImage& image() const { return image_; }

private:
    uint64_t offset_;
    ChipImage image_;
};

}  // namespace image
