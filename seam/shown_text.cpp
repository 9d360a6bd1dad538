/*
 * Builds text for the operator: outside names go through escaped_bytes, the program's own words
 * stay unchanged.
 */
#include "seam/shown_text.h"

#include "seam/quoted_word.h"

ShownName::ShownName(std::string_view name) : text_(escaped_bytes(std::string(name))) {}

ShownText ShownText::own(std::string words) {
    ShownText text;
    // Nothing is escaped here, so the caller answers for every byte.
    text.text_ = std::move(words);
    return text;
}

ShownText decimal(long long number) { return ShownText::own(std::to_string(number)); }

ShownText for_count(long long number, const char* one, const char* many) { return number == 1 ? one : many; }

ShownText counted(long long number, const char* one, const char* many) {
    // Each part becomes a ShownText before it is joined; 0 takes many.
    return decimal(number) + " " + for_count(number, one, many);
}
