// What the option table says to people: each option's --help lines, and
// (generated from the same rows) the manual's options and the bash completion.
#pragma once

#include <string>
#include <vector>

#include "app/option_table.h"

namespace app {

// The option's help text, its words on where it applies filled in, in lines
// of at most width columns (a longer word stands alone).
std::vector<std::string> help_lines(const OptionRow& row, size_t width);

}  // namespace app
