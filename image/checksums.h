// The checksums a chip is known by: the sum of its bytes (the one printed on
// many labels and in programmer manuals), and the CRC-32 and SHA-1 of ROM-set
// listings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image/chip_image.h"

namespace image {

struct Checksums {
    uint16_t sum16 = 0;  // the sum of the bytes modulo 65536
    uint32_t crc32 = 0;  // zlib's and PKZIP's CRC-32
    std::string sha1;    // as sha1sum prints it
};

// Of the 2048 cells, given or not (a cell no file gives holds FFh).
Checksums checksums_of(const ChipImage& chip);

// zlib's and PKZIP's CRC-32 of any bytes (a journal line's check).
uint32_t crc32_of(std::string_view bytes);

// "sum16 1234, crc32 89abcdef, sha1 0123...": lower-case hexadecimal.
std::string checksums_text(const Checksums& sums);

}  // namespace image
