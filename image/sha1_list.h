// Lists of SHA-1 sums as sha1sum writes them, so that people can share the
// images they know by their sums alone: "SHA1  NAME" a line (a '*' before
// NAME for binary mode; a line starting with '\' has NAME with "\\" and "\n"
// escaped), or the tagged form "SHA1 (NAME) = SHA1" of sha1sum --tag.
// Blank lines and lines starting with '#' say nothing; line ends may be CRLF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace image {

struct Sha1Entry {
    std::string sha1;  // 40 lower-case hexadecimal digits
    std::string name;  // as the list gives it
    int line;          // counted from 1
};

struct Sha1List {
    std::vector<Sha1Entry> entries;
    std::vector<int> bad_lines;  // lines of neither form
};

Sha1List read_sha1_list(std::string_view text);

}  // namespace image
