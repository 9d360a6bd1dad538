#include "image/s_records.h"

namespace image {

// Not built yet: refuses every file, writes nothing.
LoadResult read_s_records(std::string_view, uint64_t) { return {ChipImage(), LoadFault{0, "this format cannot be read yet"}}; }
std::string write_s_records(const ChipImage&, uint64_t) { return {}; }

}  // namespace image
