// Text on its way to the operator: a message's line, a line's prefix, what
// the terminal shows. A name from outside the program (a file's, a port's, a
// settings file's) reaches it only as a ShownName; a std::string does not
// convert to ShownText, so a raw name cannot slip into a line.
#pragma once

#include <string>
#include <string_view>

// A name as a line shows it: printable ASCII as it is, every other byte (a
// control character, a line end, an escape, a byte of UTF-8) as \xNN, so
// that no name can drive the terminal or split a line.
class ShownName {
public:
    explicit ShownName(std::string_view name);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class ShownText {
public:
    ShownText() = default;
    // The program's own words: a literal, the system's text of an error.
    ShownText(const char* words) : text_(words) {}
    ShownText(const ShownName& name) : text_(name.text()) {}
    // Text this program composed of its own words and numbers (hexadecimal
    // digits, a checksum line, a cable line's name, words already shown
    // through ShownName or quoted_word): never a name straight from outside.
    static ShownText own(std::string words);

    ShownText& operator+=(const ShownText& more) {
        text_ += more.text_;
        return *this;
    }
    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }

private:
    std::string text_;
};

inline ShownText operator+(ShownText first, const ShownText& second) {
    first += second;
    return first;
}

// A number in decimal: "2048".
ShownText decimal(long long number);

// Words that agree with a count: one for exactly 1, many for any other
// number (0 too). for_count(n, "differs", "differ").
ShownText for_count(long long number, const char* one, const char* many);
// The count and its words: counted(1, "cell", "cells") is "1 cell",
// counted(3, "byte matches", "bytes match") "3 bytes match".
ShownText counted(long long number, const char* one, const char* many);
