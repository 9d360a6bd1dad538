#include "image/checksums.h"

#include <zlib.h>

#include <cstdio>

#include "image/sha1_text.h"

namespace image {

Checksums checksums_of(const ChipImage& chip) {
    Checksums sums;
    for (const uint8_t cell : chip.cells) sums.sum16 = static_cast<uint16_t>(sums.sum16 + cell);
    sums.crc32 = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), chip.cells.data(), static_cast<uInt>(chip.cells.size())));
    sums.sha1 = sha1_text({reinterpret_cast<const char*>(chip.cells.data()), chip.cells.size()});
    return sums;
}

std::string checksums_text(const Checksums& sums) {
    char text[128];
    std::snprintf(text, sizeof text, "sum16 %04x, crc32 %08x, sha1 ", unsigned{sums.sum16}, unsigned{sums.crc32});
    return text + sums.sha1;
}

}  // namespace image
