#include "seam/shown_text.h"

#include "seam/quoted_word.h"

ShownName::ShownName(std::string_view name) : text_(escaped_bytes(std::string(name))) {}

ShownText ShownText::own(std::string words) {
    ShownText text;
    text.text_ = std::move(words);
    return text;
}

ShownText decimal(long long number) { return ShownText::own(std::to_string(number)); }
