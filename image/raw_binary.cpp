#include "image/raw_binary.h"

namespace image {

// Not built yet: refuses every file, writes nothing.
LoadResult read_raw_binary(std::string_view, uint64_t) { return {ChipImage(), LoadFault{0, "this format cannot be read yet"}}; }
std::string write_raw_binary(const ChipImage&, uint64_t) { return {}; }

}  // namespace image
