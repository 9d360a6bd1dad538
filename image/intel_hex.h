// Intel hex: data (00), end (01), extended segment (02) and linear (04) address, start address (03, 05) records.
#pragma once

#include <string>
#include <string_view>

#include "image/chip_image.h"

namespace image {

LoadResult read_intel_hex(std::string_view content, uint64_t offset);
std::string write_intel_hex(const ChipImage& image, uint64_t offset);

}  // namespace image
