// One programmer, wired one way for every run that drives a chip: the
// single run of each executable, each child of a bench, and the test rig.
// A programmer is earom's printer port (opened at the start, claimed at its
// first access) or earom-sim's simulated board with its --chip-fault FAULTs,
// its --pc-port and its --chip image; the trace wraps its port and clock.
// Its files are made at the first register access (after the run has
// checked and read its own): the chip image first, then the trace, whose
// emptying cannot be taken back. For the operator's face they are made
// before the terminal takes the screen, so that a refusal is a plain line.
#pragma once

#include <functional>
#include <vector>

#include "app/command_line.h"
#include "batch/report.h"
#include "seam/backends.h"
#include "simulator/chip_fault_text.h"

namespace platform {
class LazyPrinterPort;
}
namespace simulator {
class SimulatedProgrammer;
}

struct ProgrammerParts {
    // earom: the port the run opened.
    platform::LazyPrinterPort* port = nullptr;
    // earom-sim: the board, and what reaches it (the board itself, or a
    // test's recording port in front of it); the FAULTs of its --chip-fault.
    simulator::SimulatedProgrammer* board = nullptr;
    platform::PrinterPort* board_access = nullptr;
    simulator::FaultPlan faults;
    uint64_t start_us = 0;  // the run's start, from which the board's breaches are timed
};

// Calls run with backends reaching the line's programmer (backends' port
// and clock replaced, traced with --trace), then reports the board's
// breaches of the cable protocol to after and finishes the trace. Returns
// run's status (the trace's end may make a 0 a 1), or 1 when the operator's
// face cannot have its files.
int RUN_ON_PROGRAMMER(const app::CommandLine& line, ProgrammerParts& parts, const platform::Backends& backends,
                      batch::Report& after, const std::function<int(const platform::Backends&)>& run);

// The FAULTs of --chip-fault, each parsed once: one plan for each
// programmer of the line (of a bench: the FAULTs after each --chip; of a
// single run: all of them). A FAULT that does not parse makes the line a
// usage error, before anything reaches the port.
std::vector<simulator::FaultPlan> fault_plans_of(app::CommandLine& line);
