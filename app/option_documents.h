// What the option table says to people: each option's --help lines, and,
// made from the same rows, the manual's options and the bash completion. The
// committed manual page and completion hold what these make
// (tests/option_lists_test.cpp); scripts/update-option-documents rewrites
// them after a row changes.
#pragma once

#include <string>
#include <vector>

#include "app/option_table.h"

namespace app {

// The text in lines of at most width columns (a longer word stands alone);
// a '\n' starts a line of its own.
std::vector<std::string> wrapped_lines(const std::string& text, size_t width);

// The option's help text, its words on where it applies filled in, in lines
// of at most width columns (a longer word stands alone).
std::vector<std::string> help_lines(const OptionRow& row, size_t width);

// The parts of the manual page made from the table, each between the lines
//   .\" BEGIN NAME (made from the option table ...)
//   .\" END NAME
// "operations": the synopsis' list of the operations; "options": the whole
// OPTIONS section.
std::string manual_part(const std::string& name);

// The page with each of its made parts made anew; fault names a part
// whose end is missing (the page is then returned as it was).
std::string with_parts_made_anew(const std::string& page, std::string& fault);

// The whole bash completion file for both programs.
std::string bash_completion();

}  // namespace app
