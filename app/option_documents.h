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

// The option's long form as --help writes it: "--read=FILE", "--compare=A B",
// "--undo[=RUN]".
std::string long_form(const OptionRow& row);

// The option's help text, its words on where it applies filled in, in lines
// of at most width columns (a longer word stands alone).
std::vector<std::string> help_lines(const OptionRow& row, size_t width);

// The documents with parts made from the table, each part between a BEGIN
// and an END line in the document's comments:
//   .\" BEGIN NAME (made from the option table ...)      .\" END NAME
//   <!-- BEGIN NAME (made from the option table ...) -->   <!-- END NAME -->
// The manual page's parts: "operations" (the synopsis' list of the
// operations), "options" (the whole OPTIONS section); docs/using.md's:
// "options" (the table of the options, in --help's words).
enum class Document : uint8_t { manual_page, markdown };

std::string made_part(Document document, const std::string& name);

// The text with each of its made parts made anew; fault names a part whose
// end is missing (the text is then returned as it was).
std::string with_parts_made_anew(const std::string& text, Document document, std::string& fault);

// The whole bash completion file for both programs.
std::string bash_completion();

}  // namespace app
