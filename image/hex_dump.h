// The cells as `hexdump -C` shows a file of the same bytes, so that a chip
// can be compared with a raw backup by diff:
//
//   00000000  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  |ABCDEFGHIJKLMNOP|
//   *
//   00000800
//
// A line like the one before it shows as one "*" line, however many there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace image {

std::string canonical_hex_dump(const uint8_t* bytes, size_t count);

}  // namespace image
