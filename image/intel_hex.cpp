#include "image/intel_hex.h"

namespace image {

// Not built yet: refuses every file, writes nothing.
LoadResult read_intel_hex(std::string_view, uint64_t) { return {ChipImage(), LoadFault{0, "this format cannot be read yet"}}; }
std::string write_intel_hex(const ChipImage&, uint64_t) { return {}; }

}  // namespace image
