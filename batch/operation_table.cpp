/*
 * Binds each operation's enumerator to its properties and its run function, in one constant table
 * that keeps no state. A caller fetches the row with operation_row, decides from its flags which
 * options and steps apply, calls prepare_operation before the first chip, and then calls the row's
 * run. The run functions share one signature, and each lambda hands on just the arguments its
 * operation uses.
 */
#include "batch/operation_table.h"

#include "batch/cable_check.h"
#include "batch/cell_test.h"
#include "batch/chip_operations.h"
#include "batch/compare_images.h"
#include "batch/identify_image.h"
#include "batch/line_test.h"
#include "batch/stability_check.h"
#include "batch/undo_run.h"

namespace batch {
namespace {

using Arguments = OperationArguments;
using Settings = OperationSettings;

// Rows stand in the order of the Operation enumerators, and the initializers within a row in the
// order OperationRow declares its fields, as the language demands. A property left out keeps its
// default, so a row names only what sets it apart. The name is no key: "checksum" and "identify"
// each stand twice, once for the chip and once for a file, and only the enumerator tells them
// apart. A row whose file is load_file also gives spared_by_refusal, which prepare_operation hands
// on. The lambdas capture nothing, which lets them convert to the plain function pointer in run.
constexpr OperationRow ROWS[] = {
    {.operation = Operation::read, .name = "read", .may_force = true, .file = OperationFile::read_target, .reaches_port = true,
     .shows_progress = true, .is_logged = true, .reads_whole_chip = true,
     .run = [](const Settings& s, const Arguments& a) { return read_chip(s, a.file); }},
    {.operation = Operation::write, .name = "write", .writes_cells = true, .file = OperationFile::load_file,
     .reaches_port = true, .shows_progress = true, .may_repeat = true, .is_logged = true, .may_dry_run = true,
     .runs_on_several_programmers = true, .spared_by_refusal = NOTHING_WRITTEN,
     .run = [](const Settings& s, const Arguments& a) { return write_chip(s, a.file); }},
    {.operation = Operation::verify, .name = "verify", .file = OperationFile::load_file, .reaches_port = true,
     .shows_progress = true, .may_repeat = true, .is_logged = true, .runs_on_several_programmers = true,
     .spared_by_refusal = NOTHING_COMPARED,
     .run = [](const Settings& s, const Arguments& a) { return verify_chip(s, a.file); }},
    {.operation = Operation::blank_check, .name = "blank-check", .reaches_port = true, .shows_progress = true,
     .may_repeat = true, .is_logged = true, .runs_on_several_programmers = true,
     .run = [](const Settings& s, const Arguments&) { return blank_check(s); }},
    {.operation = Operation::fill, .name = "fill", .writes_cells = true, .reaches_port = true,
     .shows_progress = true, .may_repeat = true, .is_logged = true, .may_dry_run = true,
     .runs_on_several_programmers = true,
     .run = [](const Settings& s, const Arguments& a) { return fill_chip(s, a.fill_value); }},
    {.operation = Operation::self_test, .name = "self-test", .reaches_port = true,
     .runs_on_several_programmers = true,
     .run = [](const Settings& s, const Arguments&) { return cable_check(s); }},
    {.operation = Operation::set, .name = "set", .writes_cells = true, .reaches_port = true, .shows_progress = true,
     .may_repeat = true, .is_logged = true, .may_dry_run = true, .runs_on_several_programmers = true,
     .run = [](const Settings& s, const Arguments& a) { return set_cells(s, a.set_address, a.set_values); }},
    {.operation = Operation::stability, .name = "stability", .reaches_port = true, .shows_progress = true,
     .may_repeat = true, .is_logged = true, .runs_on_several_programmers = true,
     .run = [](const Settings& s, const Arguments& a) { return stability_check(s, a.stability_reads); }},
    {.operation = Operation::checksum, .name = "checksum", .reaches_port = true, .shows_progress = true,
     .may_repeat = true, .is_logged = true, .runs_on_several_programmers = true, .reads_whole_chip = true,
     .run = [](const Settings& s, const Arguments&) { return checksum_chip(s); }},
    {.operation = Operation::checksum_file, .name = "checksum", .file = OperationFile::load_file,
     .spared_by_refusal = NO_CHECKSUM_MADE,
     .run = [](const Settings& s, const Arguments& a) { return checksum_file(s, a.file); }},
    {.operation = Operation::dump, .name = "dump", .reaches_port = true, .shows_progress = true, .may_repeat = true,
     .is_logged = true, .runs_on_several_programmers = true, .reads_whole_chip = true,
     .run = [](const Settings& s, const Arguments&) { return dump_chip(s); }},
    {.operation = Operation::line_test, .name = "line-test", .writes_cells = true, .puts_cells_back = true,
     .reaches_port = true,
     .runs_on_several_programmers = true,
     .run = [](const Settings& s, const Arguments&) { return line_test(s); }},
    {.operation = Operation::compare, .name = "compare", .file = OperationFile::two_images, .operand = "B",
     .run = [](const Settings& s, const Arguments& a) { return compare_files(s, a.file, a.second_file); }},
    {.operation = Operation::identify, .name = "identify", .reaches_port = true, .shows_progress = true,
     .may_repeat = true, .is_logged = true, .runs_on_several_programmers = true, .reads_whole_chip = true,
     .run = [](const Settings& s, const Arguments&) { return identify_chip(s); }},
    {.operation = Operation::identify_file, .name = "identify", .file = OperationFile::load_file,
     .spared_by_refusal = NOTHING_IDENTIFIED,
     .run = [](const Settings& s, const Arguments& a) { return identify_file(s, a.file); }},
    {.operation = Operation::cell_test, .name = "cell-test", .writes_cells = true, .puts_cells_back = true,
     .reaches_port = true, .shows_progress = true, .may_dry_run = true, .runs_on_several_programmers = true,
     .states_its_cost = cell_test_cost,
     .run = [](const Settings& s, const Arguments&) { return cell_test(s); }},
    {.operation = Operation::undo, .name = "undo", .writes_cells = true, .needs_journal = true, .may_force = true,
     .reaches_port = true, .shows_progress = true, .is_logged = true, .may_dry_run = true,
     .runs_on_several_programmers = true,
     .run = [](const Settings& s, const Arguments& a) { return undo_run(s, a.undo_run); }},
    {.operation = Operation::history, .name = "history", .needs_journal = true,
     .run = [](const Settings& s, const Arguments&) { return show_history(s); }},
};

// Each row at the place of its operation, so that operation_row is an index.
constexpr bool rows_in_their_places() {
    for (size_t i = 0; i < std::size(ROWS); ++i) {
        // With the rows of fill (4) and set (6) exchanged, ROWS[4].operation would be 6, and the
        // check fails at i = 4.
        if (static_cast<size_t>(ROWS[i].operation) != i) return false;
    }
    return true;
}
// Checked while compiling, because at run time a misplaced row would give no sign: operation_row
// would return another operation's row, and a verify could run a write.
static_assert(rows_in_their_places(), "each operation's row at the place of its enumerator");

}  // namespace

// The span views the static array, so it stays valid for the whole run and takes its length from
// the number of rows.
std::span<const OperationRow> operation_table() { return ROWS; }

// The index is used unchecked: the operation must be an enumerator that has a row. The reference
// is to static storage and may be kept.
const OperationRow& operation_row(Operation operation) { return ROWS[static_cast<size_t>(operation)]; }

// A test that puts its cells back still counts as storing, since it changes them in between:
// line_test gives true, as write does. write under dry_run gives false, and read gives false
// either way.
bool stores_cells(const OperationRow& row, const OperationSettings& settings) {
    return row.writes_cells && !settings.dry_run;
}

void prepare_operation(const OperationRow& row, const OperationSettings& settings,
                       const OperationArguments& arguments) {
    // Of the file kinds, only load_file is handled ahead of the run. A read target is there to be
    // written, and the two images of compare are read when it runs, so for those rows, and for
    // rows without a file, this does nothing.
    if (row.file == OperationFile::load_file) load_file_once(settings, arguments.file, row.spared_by_refusal);
}

}  // namespace batch
