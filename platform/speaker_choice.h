// Finds the machine's tone generator.
#pragma once

#include <memory>

#include "platform/backends.h"

namespace platform {

std::unique_ptr<Speaker> open_speaker(Terminal& terminal);

}  // namespace platform
