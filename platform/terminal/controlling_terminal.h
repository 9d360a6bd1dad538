// The controlling terminal (/dev/tty) as a line terminal, for the question
// --repeat asks between two chips: standard input and output may be files
// or pipes while the operator answers at the keyboard.
#pragma once

#include <memory>

#include "seam/backends.h"

namespace platform {

// The terminal, or nullptr with error set (ENXIO: the process has none).
std::unique_ptr<Terminal> open_controlling_terminal(int& error);

}  // namespace platform
