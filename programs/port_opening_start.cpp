#include "programs/port_opening_start.h"

#include "programs/run_files_check.h"

#include <cstring>
#include <string>

#include "seam/exit_status.h"
#include "seam/program_names.h"

namespace {

void write_line(platform::Files& files, const std::string& text) {
    const std::string line = text + "\n";
    files.write(STANDARD_ERROR_HANDLE, line.data(), static_cast<uint32_t>(line.size()));
}

// The ports of the run, each once: those named, else the default; none for a
// run that reaches no chip.
std::vector<platform::PortRequest> ports_of_run(const app::CommandLine& line) {
    if (!app::reaches_chip(line)) return {};
    if (line.ports.empty()) return {line.port};
    return line.ports;
}

}  // namespace

StartedRun start_earom_run(int argc, const char* const* argv, platform::PortMachine& machine, platform::Files& files,
                           const SettingsPlaces& places) {
    StartedRun run;
    // Before anything changes them: the user's own supplementary groups.
    const std::vector<gid_t> own_groups = machine.identity.get_supplementary_groups();
    if (platform::DeviceFailure failure; !platform::set_aside_borrowed_identity(machine.identity, failure)) {
        const std::string earom = EAROM_PROGRAM_NAME;
        write_line(files, earom + ": cannot set the set-user-ID identity aside: " + std::string(failure.call) + ": " +
                              std::strerror(failure.error) + ". Run " + earom + " as the operator.");
        run.status = FAULT_STATUS;
        return run;
    }
    run.line = app::parse_command_line(argc, argv, app::Executable::earom);
    read_settings(run.line, files, places);
    // Before any port is opened: two roles that name one file are a usage error.
    check_run_files(run.line, files);
    run.ports = platform::open_ports_of_run(ports_of_run(run.line), machine, own_groups);
    if (!run.ports.failure().empty()) {
        write_line(files, run.line.program_name + ": " + run.ports.failure());
        run.status = FAULT_STATUS;
    }
    return run;
}
