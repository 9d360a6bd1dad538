// The SHA-1 of any bytes, as the 40 lower-case hexadecimal digits that
// sha1sum prints: how the log names a file and a chip's contents.
#pragma once

#include <string>
#include <string_view>

namespace image {

std::string sha1_text(std::string_view bytes);

}  // namespace image
