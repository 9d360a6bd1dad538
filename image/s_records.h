// Motorola S-records: S0 header, S1/S2/S3 data, S5/S6 counts, S7/S8/S9 ends.
// The last record is an end or a count record (srec_cat ends with S5 when no
// start address is given).
#pragma once

#include <string>
#include <string_view>

#include "image/chip_image.h"

namespace image {

LoadResult read_s_records(std::string_view content, uint64_t offset);
// S1 records while the addresses fit 16 bits, S2 for 24, S3 for 32; at
// least address_bytes (2 to 4) of address in every record.
std::string write_s_records(const ChipImage& image, uint64_t offset, int address_bytes = 2);

}  // namespace image
