/*
 * Walks both images in address order, lists the differing cells and adds up their bits by
 * direction.
 */
#include "image/image_comparison.h"

namespace image {

ImageComparison compare_images(const ChipCells& a, const ChipCells& b) {
    ImageComparison comparison;
    for (int address = 0; address < EAROM_CELLS; ++address) {
        const uint8_t in_a = a[static_cast<size_t>(address)];
        const uint8_t in_b = b[static_cast<size_t>(address)];
        if (in_a == in_b) continue;
        comparison.cells.push_back({address, in_a, in_b});
        // F0h in A and 3Ch in B give C0h here, two ones; the next line gives 0Ch, two zeros.
        comparison.ones_in_a += __builtin_popcount(static_cast<unsigned>(in_a & ~in_b) & 0xFFu);
        comparison.zeros_in_a += __builtin_popcount(static_cast<unsigned>(~in_a & in_b) & 0xFFu);
    }
    return comparison;
}

}  // namespace image
