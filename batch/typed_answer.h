// A question's answer typed on the terminal installed (the controlling
// terminal, whose line discipline echoes and edits what is typed): the
// text put, the keys read up to Enter.
#pragma once

#include <optional>
#include <string>

namespace batch {

// The text at the cursor, without a line end.
void put_question(const std::string& text);

struct TypedAnswer {
    // The line typed, its blanks at both ends cut; nothing when the input
    // ended (or ended without a line end), or the break key or a signal came.
    std::optional<std::string> line;
    // Without a line: the status of the break key or the signal; 0 when the
    // input ended.
    int ending_status = 0;
};

// Reads one line; ends it on the terminal in every case.
TypedAnswer read_typed_answer();

}  // namespace batch
