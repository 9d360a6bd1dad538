// Every operation of the command line, one row each, with what it is: whether
// it writes cells, which file it moves, whether it reaches the port, shows
// progress, may repeat, is logged, may be a dry run, runs on several
// programmers at once. Where an option applies, what --help and the manual
// say of it, how the simulated chip's image is opened and what a bench may
// run are computed from these properties. An operation is added as its
// enumerator below, one row in operation_table.cpp and its run function, and
// the row of app/option_table.cpp whose option selects it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/operation_settings.h"

namespace batch {

enum class Operation : uint8_t {
    read,
    write,
    verify,
    blank_check,
    fill,
    self_test,
    set,
    stability,
    checksum,       // of the chip
    checksum_file,  // of a file's image: the port is not touched
    dump,
    line_test,
    compare,        // two files' images: the port is not touched
    identify,       // the chip's image against the known images
    identify_file,  // a file's image against them: the port is not touched
    cell_test,
    undo,           // the old cells of a journaled run put back
    history,        // the journaled runs listed: the port is not touched
};

// The file an operation names besides the chip image.
enum class OperationFile : uint8_t {
    none,
    load_file,    // read and checked whole before the first chip (--write, --verify, --checksum=FILE)
    read_target,  // written with the chip's cells (--read): "-" is standard output
    two_images,   // read once each as load files are, when the operation runs (--compare A B)
};

// What an operation is given besides its settings: its option's argument.
struct OperationArguments {
    std::string file;                 // the load file or the read target; "-" for a standard stream
    uint8_t fill_value = 0;           // --fill
    uint16_t set_address = 0;         // --set: the first cell
    std::vector<uint8_t> set_values;  // --set: the bytes from set_address on
    int stability_reads = 0;          // --stability: reads of each cell
    std::string second_file;          // --compare's B
    std::optional<int> undo_run;      // --undo=RUN: the run; else the one --undo takes
};

struct OperationRow {
    Operation operation;
    const char* name;  // as the log names it: "write", "blank-check"
    // It writes cells: the old ones are journaled first (batch/journaled_write.h),
    // unless --no-journal.
    bool writes_cells = false;
    // It works on the programmer's journal, which it cannot go without.
    bool needs_journal = false;
    // --force lets it past what it refuses otherwise.
    bool may_force = false;
    bool puts_cells_back = false;  // a test: every cell it writes is put back before it ends
    OperationFile file = OperationFile::none;
    bool reaches_port = false;    // it needs a programmer (--checksum=FILE does not)
    bool shows_progress = false;  // a progress line, unless --quiet
    bool may_repeat = false;      // --repeat runs it again on the next chip
    bool is_logged = false;       // --log writes a line for each chip
    bool may_dry_run = false;     // --dry-run says what it would write, and writes nothing
    bool runs_on_several_programmers = false;  // several --chip or --port run it on each at once
    bool reads_whole_chip = false;  // --reads reads the whole chip several times and votes
    // The one operand it takes after its option's argument ("B" of --compare A B), if any.
    const char* operand = nullptr;
    // An operation of many writes: the cost it states before the first chip,
    // and waits for a yes to (unless --yes or --dry-run). nullptr: none.
    std::string (*states_its_cost)() = nullptr;
    // The end of the fault line of a refused load file: "nothing was written".
    const char* spared_by_refusal = nullptr;
    // Runs it on the chip (or on its file) and returns its exit status.
    int (*run)(const OperationSettings& settings, const OperationArguments& arguments) = nullptr;
};

std::span<const OperationRow> operation_table();
const OperationRow& operation_row(Operation operation);

// Whether the operation, so set, stores a cell: one that writes cells,
// unless it is a dry run. The chip image of any other opens for reading only.
bool stores_cells(const OperationRow& row, const OperationSettings& settings);

// Before the first chip of the run: the load file read and checked (a fault
// ends the run through END_PROGRAM), for the operations that take one.
void prepare_operation(const OperationRow& row, const OperationSettings& settings,
                       const OperationArguments& arguments);

}  // namespace batch
