// A raw image: at most 2048 bytes, cell 0 first.
#pragma once

#include <string>
#include <string_view>

#include "image/chip_image.h"

namespace image {

LoadResult read_raw_binary(std::string_view content, uint64_t offset);
std::string write_raw_binary(const ChipImage& image, uint64_t offset);

}  // namespace image
