// How the lines name the chip socket's lines and their 8255 pins (from
// seam/programmer_cable.h), and how they list things: the line test's
// findings and the hints after a whole read speak alike.
#pragma once

#include <string>

#include "batch/word_list.h"
#include "seam/programmer_cable.h"

namespace batch {

// "PB7 (pin 25)"
std::string port_pin_text(const SOCKET_LINE& line);
// "A10 (8255 PC2, pin 16)"
std::string line_with_pin_text(const SOCKET_LINE& line);

}  // namespace batch
