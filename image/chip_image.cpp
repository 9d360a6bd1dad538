/*
 * Builds an image byte by byte; a refused byte changes nothing.
 */
#include "image/chip_image.h"

#include "seam/hex_digits.h"

namespace image {

std::optional<std::string> ImageBuilder::put(uint64_t address, uint8_t value) {
    // Testing the lower bound first keeps the subtraction from wrapping: with offset F800h, F7FFh
    // is refused and F805h is cell 5.
    if (address < offset_ || address - offset_ >= static_cast<uint64_t>(EAROM_CELLS)) {
        return "address 0x" + hex_digits(address) + " is past the chip (0x" + hex_digits(offset_) + " to 0x" +
               hex_digits(offset_ + EAROM_LAST_ADDRESS) + ")";
    }
    const auto cell = static_cast<size_t>(address - offset_);
    // A repeat with the same value passes.
    if (image_.given[cell] && image_.cells[cell] != value) {
        return "address 0x" + hex_digits(address) + " given twice, as " + hex_digits(image_.cells[cell], 2) +
               " and as " + hex_digits(value, 2);
    }
    image_.cells[cell] = value;
    image_.given[cell] = true;
    return std::nullopt;
}

}  // namespace image
