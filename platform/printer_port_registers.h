// The first printer port's three registers, by I/O address.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint16_t PORT_DATA_REGISTER = 0x378;
inline constexpr uint16_t PORT_STATUS_REGISTER = 0x379;
inline constexpr uint16_t PORT_CONTROL_REGISTER = 0x37A;
inline constexpr unsigned PORT_REGISTER_COUNT = 3;

}  // namespace platform
