/*
 * Turns a text into entries of sum and name, and gathers the numbers of the lines that fit no
 * form. read_sha1_list cuts the lines and passes over blank and '#' lines, entry_of tells the two
 * forms apart, and sum_of and unescaped check the pieces. A piece that fails comes back as an
 * empty optional, so a bad line costs only itself and the reading goes on.
 */
#include "image/sha1_list.h"

#include <optional>

#include "seam/hex_digits.h"

namespace image {
namespace {

constexpr size_t SHA1_DIGITS = 40;

// The sum in lower case, or nothing for other than 40 hexadecimal digits.
std::optional<std::string> sum_of(std::string_view text) {
    if (text.size() != SHA1_DIGITS) return std::nullopt;
    std::string sum;
    for (const char c : text) {
        const int digit = hex_digit_value(c);
        if (digit < 0) return std::nullopt;
        sum += "0123456789abcdef"[digit];
    }
    return sum;
}

// sha1sum's escapes in a name of a line that starts with '\'.
std::optional<std::string> unescaped(std::string_view name) {
    std::string text;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            text += name[i];
            continue;
        }
        // A lone '\' at the end of the name escapes nothing, and the line is refused.
        if (++i == name.size()) return std::nullopt;
        if (name[i] == '\\') {
            text += '\\';
        } else if (name[i] == 'n') {
            text += '\n';
        } else {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<Sha1Entry> entry_of(std::string_view line) {
    bool escaped = false;
    if (!line.empty() && line.front() == '\\') {
        escaped = true;
        line.remove_prefix(1);
    }
    std::optional<std::string> sum;
    std::string_view name;
    constexpr std::string_view TAG = "SHA1 (";
    constexpr std::string_view TAG_END = ") = ";
    if (line.substr(0, TAG.size()) == TAG) {
        // The last ") = " ends the name, so a name may hold one itself: "SHA1 (a) = b) = " and a
        // sum gives the name "a) = b".
        const size_t end = line.rfind(TAG_END);
        if (end == std::string_view::npos || end < TAG.size()) return std::nullopt;
        name = line.substr(TAG.size(), end - TAG.size());
        sum = sum_of(line.substr(end + TAG_END.size()));
    } else {
        // The sum fills indexes 0 to 39, a blank is at 40, a blank or '*' at 41, and the name
        // starts at 42.
        if (line.size() < SHA1_DIGITS + 2 || line[SHA1_DIGITS] != ' ') return std::nullopt;
        if (line[SHA1_DIGITS + 1] != ' ' && line[SHA1_DIGITS + 1] != '*') return std::nullopt;
        sum = sum_of(line.substr(0, SHA1_DIGITS));
        name = line.substr(SHA1_DIGITS + 2);
    }
    if (!sum || name.empty()) return std::nullopt;
    std::optional<std::string> text = escaped ? unescaped(name) : std::string(name);
    if (!text) return std::nullopt;
    return Sha1Entry{*sum, *text, 0};
}

}  // namespace

Sha1List read_sha1_list(std::string_view text) {
    Sha1List list;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a last '\n', end is npos: the line is all that is left, and the emptied text
        // ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank and '#' lines are skipped, so the numbers match the lines of the
        // text.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (std::optional<Sha1Entry> entry = entry_of(line)) {
            entry->line = number;
            list.entries.push_back(std::move(*entry));
        } else {
            list.bad_lines.push_back(number);
        }
    }
    return list;
}

}  // namespace image
