#include "batch/line_names.h"

namespace batch {

std::string port_pin_text(const SOCKET_LINE& line) {
    return std::string("P") + line.port + std::to_string(line.bit) + " (pin " + std::to_string(line.pin) + ")";
}

std::string line_with_pin_text(const SOCKET_LINE& line) {
    return std::string(line.name) + " (8255 P" + line.port + std::to_string(line.bit) + ", pin " +
           std::to_string(line.pin) + ")";
}

std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

}  // namespace batch
