// Outside bytes as a one-line message shows them, for both sides of the seam
// (the command line's usage errors, file names, earom-sim's fault texts).
#pragma once

#include <string>

// The bytes with each control and non-ASCII byte as \xNN.
std::string escaped_bytes(const std::string& bytes);

// The word in quotes, escaped, cut after 60 bytes ("...").
std::string quoted_word(const std::string& word);
