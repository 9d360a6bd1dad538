// A word of the command line as a message quotes it: on one line, in quotes,
// control and non-ASCII bytes as \xNN, a long word cut after 60 bytes.
#pragma once

#include <string>

namespace app {

std::string quoted(const std::string& word);

}  // namespace app
