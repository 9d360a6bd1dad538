/*
 * Refuses --port before --trace, so a line giving both gets the --port message alone.
 */
#include "programs/unbuilt_options.h"

std::string unbuilt_option_fault(const app::CommandLine& line) {
    if (line.port.given()) return "--port is not built yet; run without it to use the first printer port";
    if (!line.trace.empty()) return "--trace is not built yet; run without it";
    return "";
}
