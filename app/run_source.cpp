/*
 * Builds the identity of a run from its parsed command line and a version fixed when the program
 * is built.
 */
#include "app/run_source.h"

#ifndef EAROM_VERSION
#define EAROM_VERSION "unknown"
#endif

namespace app {

const char* program_version() { return EAROM_VERSION; }

std::optional<std::string> programmer_of(const CommandLine& line) {
    if (line.executable == Executable::earom_sim) {
        if (line.chip.empty()) return std::nullopt;
        return line.chip;
    }
    if (line.port_words.empty()) return std::nullopt;
    // Of several ports, only the first is named.
    return line.port_words.front();
}

batch::ReadSource read_source_of(const CommandLine& line) {
    return {line.program_name, program_version(), programmer_of(line)};
}

}  // namespace app
