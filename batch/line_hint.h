// The note after a whole read of the chip (--read, --checksum, --dump): where
// the cells show a pattern that a line between the 8255 and the socket
// would leave if it did not reach the socket (image/line_patterns.h), one
// line naming the line, its 8255 pin and how to check it. It costs no write
// and changes no status: the chip may well hold that pattern by design.
#pragma once

#include <optional>
#include <string>

#include "image/line_patterns.h"

namespace batch {

// The note's text (without "note: "), or nothing.
std::optional<std::string> line_hint_text(const image::ChipCells& cells);

// The note reported after the operation's result, where there is one.
void report_line_hint(const image::ChipCells& cells);

}  // namespace batch
