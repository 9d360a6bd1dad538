/*
 * Runs three checksums over the same cell bytes and joins them into one line of text.
 */
#include "image/checksums.h"

#include <zlib.h>

#include <cstdio>

#include "image/sha1_text.h"

namespace image {

uint32_t crc32_of(std::string_view bytes) {
    // zlib takes at most 4 GiB a call; no journal line comes near that.
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

Checksums checksums_of(const ChipImage& chip) {
    Checksums sums;
    // The sum wraps: 2048 cells of FFh add up to 522240, which is kept as F800h.
    for (const uint8_t cell : chip.cells) sums.sum16 = static_cast<uint16_t>(sums.sum16 + cell);
    sums.crc32 = crc32_of({reinterpret_cast<const char*>(chip.cells.data()), chip.cells.size()});
    sums.sha1 = sha1_text({reinterpret_cast<const char*>(chip.cells.data()), chip.cells.size()});
    return sums;
}

std::string checksums_text(const Checksums& sums) {
    char text[128];
    // These are 33 characters; the SHA-1 is appended outside the buffer.
    std::snprintf(text, sizeof text, "sum16 %04x, crc32 %08x, sha1 ", unsigned{sums.sum16}, unsigned{sums.crc32});
    return text + sums.sha1;
}

}  // namespace image
