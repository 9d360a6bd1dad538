/*
 * Takes one simulator run from its argument list to its exit status. The line is parsed, completed
 * from the settings files and checked before any backend is chosen, and each later stage reads
 * that finished line. A line that reaches no chip ends early on the quiet backends. A bench builds
 * a board inside each child's callback, while a run of one chip uses the board its caller supplied
 * and hands over to the machine's operator_face when the action asks for it.
 */
#include "programs/earom_sim_run.h"

#include <vector>

#include "batch/report_lines.h"
#include "programs/bench_wiring.h"
#include "programs/program_run.h"
#include "programs/programmer_wiring.h"
#include "programs/run_files_check.h"
#include "simulator/simulated_programmer.h"

int RUN_EAROM_SIM(const SimulatorMachine& machine, int argc, const char* const* argv) {
    // Read before the parsing, so that the boards of a bench all get one start time, whichever
    // child builds them.
    const uint64_t start_us = machine.clock->now_us();
    app::CommandLine line = app::parse_command_line(argc, argv, app::Executable::earom_sim);
    if (machine.settings_places != nullptr) read_settings(line, *machine.files, *machine.settings_places);
    check_run_files(line, *machine.files);
    // A trace on standard error leaves no room there for the progress line.
    if (line.trace == "-") line.settings.quiet = true;
    // A bench picks its plan by the programmer's index and a run of one chip takes the first, so
    // the list needs an entry for each programmer.
    const std::vector<simulator::FaultPlan> faults = fault_plans_of(line);
    const platform::Backends quiet{nullptr, machine.clock, machine.quiet_speaker, nullptr, machine.files};
    if (!app::reaches_chip(line)) return RUN_PROGRAM_ON(quiet, line);
    if (line.action != app::Action::operator_face && machine.before_operations) machine.before_operations();
    if (app::runs_a_bench(line)) {
        // Each --chip's board in its child, its image made at its first access.
        return RUN_BENCH(quiet, line,
                         [&](size_t index, const app::CommandLine& one,
                             const std::function<int(const platform::Backends&)>& run) {
                             simulator::SimulatedProgrammer board(*machine.clock);
                             ProgrammerParts parts{nullptr, &board, &board, faults[index], start_us};
                             return RUN_ON_PROGRAMMER(one, parts, quiet, batch::installed_report(), run);
                         });
    }
    ProgrammerParts parts{nullptr, machine.board, machine.board_access, faults.front(), start_us};
    batch::LinesReport after(line.program_name);
    return RUN_ON_PROGRAMMER(line, parts, quiet, after, [&](const platform::Backends& backends) {
        if (line.action == app::Action::operator_face) {
            return machine.operator_face(backends, [&](const platform::Backends& face) { return RUN_PROGRAM_ON(face, line); });
        }
        return RUN_PROGRAM_ON(backends, line);
    });
}
