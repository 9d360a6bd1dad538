// Options that are parsed but whose backends are not built yet (--port and
// --trace): a run that asks for one is refused instead of quietly running
// without it.
#pragma once

#include <string>

#include "app/command_line.h"

// The fault line for the first such option given; empty when there is none.
std::string unbuilt_option_fault(const app::CommandLine& line);
