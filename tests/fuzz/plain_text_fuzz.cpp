// Any bytes written through the line terminal, as a record file's echo or a
// typed line would be, in both kinds of locale. Checks on what reaches the
// operator's terminal:
//   - in a UTF-8 locale: valid UTF-8 throughout, no C0 or C1 control but the
//     line ends, no DEL, no bidirectional override; every input byte that is
//     printable ASCII appears as itself, in order (NUL as a blank), and
//     nothing else is ASCII but the "?" of a byte that is no text;
//   - in any other locale: printable ASCII and line ends only, one output
//     byte for each input byte.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal/plain_terminal.h"
#include "platform/terminal/utf8_text.h"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what);
        std::abort();
    }
}

std::string written_through(platform::OutputText text, const uint8_t* data, size_t size) {
    int pipe_ends[2];
    require(pipe(pipe_ends) == 0, "a pipe");
    fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    {
        // The output of one run stays well under the pipe's 64 KiB: at most 3 bytes a byte.
        platform::PlainTerminal terminal(-1, pipe_ends[1], text, false);
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                terminal.put_line_end();
            } else {
                terminal.put_character(data[i]);
            }
        }
    }
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;

    const std::string ascii = written_through(platform::OutputText::ASCII, data, size);
    require(ascii.size() == size, "one byte out for each byte in");
    for (unsigned char c : ascii) require(c == '\n' || (c >= 0x20 && c < 0x7F), "only printable ASCII");

    const std::string utf8 = written_through(platform::OutputText::UTF8, data, size);
    std::string printable_in, printable_out;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] >= 0x20 && data[i] < 0x7F) printable_in.push_back(char(data[i]));
        if (data[i] == 0x00) printable_in.push_back(' ');  // the PC draws NUL blank
    }
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = uint8_t(utf8[at]);
        if (lead < 0x80) {
            require(lead == '\n' || (lead >= 0x20 && lead < 0x7F), "no control character");
            if (lead != '\n') printable_out.push_back(char(lead));
            ++at;
            continue;
        }
        const int length = platform::utf8_sequence_length(lead);
        require(length > 0 && at + size_t(length) <= utf8.size(), "valid UTF-8");
        const long character = platform::utf8_decode(reinterpret_cast<const uint8_t*>(utf8.data() + at), length);
        require(character >= 0xA0, "valid UTF-8 and no C1 control");
        require(!(character >= 0x202A && character <= 0x202E) && !(character >= 0x2066 && character <= 0x2069),
                "no bidirectional override");
        at += size_t(length);
    }
    // The "?"s of bytes that are no text come in among them.
    const auto without_question_marks = [](std::string text) {
        std::string kept;
        for (const char c : text) {
            if (c != '?') kept.push_back(c);
        }
        return kept;
    };
    require(without_question_marks(printable_in) == without_question_marks(printable_out),
            "printable ASCII passes as itself, in order");
    require(printable_out.size() >= printable_in.size(), "no printable ASCII lost");
    return 0;
}
