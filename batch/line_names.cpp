/*
 * Formats a SOCKET_LINE's port, bit and pin as text, either alone or in brackets after the line's
 * own name.
 */
#include "batch/line_names.h"

namespace batch {

std::string port_pin_text(const SOCKET_LINE& line) {
    return std::string("P") + line.port + std::to_string(line.bit) + " (pin " + std::to_string(line.pin) + ")";
}

std::string line_with_pin_text(const SOCKET_LINE& line) {
    return std::string(line.name) + " (8255 P" + line.port + std::to_string(line.bit) + ", pin " +
           std::to_string(line.pin) + ")";
}

}  // namespace batch
