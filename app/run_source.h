// Who a run is, as its log lines and manifests name it: the program and its
// version, and the programmer it reaches.
#pragma once

#include <optional>
#include <string>

#include "app/parsed_command_line.h"
#include "batch/read_manifest.h"

namespace app {

// The version alone: "1.0.0".
const char* program_version();

// The --chip (earom-sim) or the --port (earom) given; nothing for a new
// simulated chip or the default port.
std::optional<std::string> programmer_of(const CommandLine& line);

batch::ReadSource read_source_of(const CommandLine& line);

}  // namespace app
