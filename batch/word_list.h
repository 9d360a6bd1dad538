// Words listed as a sentence lists them: "a", "a and b", "a, b and c".
#pragma once

#include <string>
#include <vector>

namespace batch {

inline std::string listed(const std::vector<std::string>& words) {
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) list += i + 1 == words.size() ? " and " : ", ";
        list += words[i];
    }
    return list;
}

}  // namespace batch
