// Two chip images cell by cell: the cells that differ, and which way each
// differing bit goes. A bit that is 0 in one image and 1 in the other is,
// on an EAROM, most often charge lost (an erased cell reads FFh), or a byte
// never written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/chip_image.h"

namespace image {

struct CellDifference {
    int address;
    uint8_t a;
    uint8_t b;
};

struct ImageComparison {
    std::vector<CellDifference> cells;  // in address order
    int ones_in_a = 0;   // bits that are 1 in A where B has 0
    int zeros_in_a = 0;  // bits that are 0 in A where B has 1
};

ImageComparison compare_images(const ChipCells& a, const ChipCells& b);

}  // namespace image
