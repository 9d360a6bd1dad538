#include "image/chip_image.h"

#include <cstdio>

namespace image {

std::optional<std::string> ImageBuilder::put(uint64_t address, uint8_t value) {
    char text[96];
    if (address < offset_ || address - offset_ >= static_cast<uint64_t>(chip_cells)) {
        std::snprintf(text, sizeof text, "address 0x%llX is past the chip (0x%llX to 0x%llX)",
                      static_cast<unsigned long long>(address), static_cast<unsigned long long>(offset_),
                      static_cast<unsigned long long>(offset_ + chip_cells - 1));
        return std::string(text);
    }
    const auto cell = static_cast<size_t>(address - offset_);
    if (image_.given[cell] && image_.cells[cell] != value) {
        std::snprintf(text, sizeof text, "address 0x%llX given twice, as %02X and as %02X",
                      static_cast<unsigned long long>(address), image_.cells[cell], value);
        return std::string(text);
    }
    image_.cells[cell] = value;
    image_.given[cell] = true;
    return std::nullopt;
}

}  // namespace image
