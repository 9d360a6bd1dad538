// The journal of the programmer a command line names: where it is kept and
// what names it, made through the seam (a chip image's or a device's path is
// resolved, the default port found as the port backend finds it).
#pragma once

#include "app/parsed_command_line.h"
#include "batch/journal_place.h"

namespace app {

// For one programmer: the first --chip or --port of the line (a bench gives
// each child its own line). Not kept with --no-journal, and for a new
// simulated chip, of which nothing outlives the run.
batch::JournalPlace journal_place_of(const CommandLine& line);

}  // namespace app
