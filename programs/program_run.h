// One whole run of the program on a set of backends, as an executable's main
// (or a test) performs it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "batch/run_log.h"
#include "seam/backends.h"

// Installs the backends, runs what the command line asks for and returns the
// exit status. Help, version and usage errors use only the files backend (the
// port, the speaker and the terminal may be null for them). The batch
// operations run on a terminal of their own that writes plain lines to
// standard error (the terminal given is not used, and may be null); the
// operator's face uses the terminal given. The tone is silenced on the way
// out, whatever ended the run.
int RUN_PROGRAM_ON(const platform::Backends& backends, const app::CommandLine& line);

struct SettingsPlaces;

// The same after parsing argv (argv[0] being the program's name) for that
// executable, with the defaults of the settings files found at the places
// given (none when null).
int RUN_PROGRAM_ON(const platform::Backends& backends, int argc, const char* const* argv,
                   app::Executable executable = app::Executable::earom_sim,
                   const SettingsPlaces* settings_places = nullptr);

// The start of every run: the backends installed, no break pending, every
// program-wide value as at start and the program's name the line's.
void START_RUN(const platform::Backends& backends, const app::CommandLine& line);

// The pieces of an operation's run, with the run's backends installed.
// First, for each programmer: a run the journal found cut short, as the
// run's first line on standard error (none for --undo and --history).
void REPORT_RUN_CUT_SHORT(const app::CommandLine& line);
// Before any chip: the log opened (its handle in log_handle, -1 without
// --log) and the load file read and checked. 0, or the status of the fault,
// its line written.
int PREPARE_OPERATION(const app::CommandLine& line, int& log_handle);
// The operation on one chip, then ChipEnd reported and its line in the log
// (log_handle -1: none).
// Returns the chip's status; log_error is the error number of a log line
// that could not be written (its fault line written), else 0.
int RUN_OPERATION_ON_CHIP(const app::CommandLine& line, int log_handle, int& log_error);

// The programmer the line names: its --chip, or its --port as given; none
// for a new simulated chip or the default port.
std::optional<std::string> programmer_of(const app::CommandLine& line);

// The line of each programmer of a bench (one --chip or --port each, no
// --repeat); the line itself, less --repeat, for a bench of one.
std::vector<app::CommandLine> lines_of_programmers(const app::CommandLine& line);

// The log's entry for the chip of this command line's operation, ended with
// that status at that time.
batch::LogEntry log_entry_of(const app::CommandLine& line, int status, int64_t utc_seconds);
