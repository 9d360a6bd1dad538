#include "app/option_table.h"

#include <cstdlib>

#include "app/option_values.h"
#include "batch/stability_check.h"
#include "seam/quoted_word.h"

namespace app {
namespace {

// ---- the handlers: each takes its option's argument into the command line ----

std::string set(bool& flag) {
    flag = true;
    return "";
}

std::string take_file(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a file name (or - )";
    line.arguments.file = argument;
    return "";
}

std::string take_fill(CommandLine& line, const char* argument) {
    return parse_fill_byte(argument, line.arguments.fill_value);
}

std::string take_format(CommandLine& line, const char* argument) {
    return parse_format(argument, line.settings.format);
}

// A default format never overrides a name's extension: a .bin backup restores.
std::string take_default_format(CommandLine& line, const char* argument) {
    return parse_format(argument, line.settings.default_format);
}

std::string take_offset(CommandLine& line, const char* argument) { return parse_offset(argument, line.settings.offset); }

std::string take_chip(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a file name";
    for (const std::string& given : line.chips) {
        if (given == argument) return "names " + quoted_word(argument) + " twice: one image a chip";
    }
    if (line.chips.empty()) line.chip = argument;
    line.chips.emplace_back(argument);
    return "";
}

std::string take_pc_port(CommandLine& line, const char* argument) {
    return parse_pc_port(argument, line.original_pc_port);
}

std::string take_port(CommandLine& line, const char* argument) {
    platform::PortRequest request;
    if (std::string fault = parse_port(argument, request); !fault.empty()) return fault;
    for (const platform::PortRequest& given : line.ports) {
        if (given.device == request.device && given.io_base == request.io_base) {
            return "names " + quoted_word(argument) + " twice: one programmer a port";
        }
    }
    if (line.ports.empty()) line.port = request;
    line.ports.push_back(request);
    line.port_words.emplace_back(argument);
    return "";
}

std::string take_set(CommandLine& line, const char* argument) {
    return parse_cells(argument, line.arguments.set_address, line.arguments.set_values);
}

std::string take_config(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a file name";
    if (line.no_config) return "cannot go with --no-config";
    line.config_file = argument;
    return "";
}

std::string take_no_config(CommandLine& line, const char*) {
    if (!line.config_file.empty()) return "cannot go with --config";
    line.no_config = true;
    return "";
}

std::string take_trace(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a file name";
    line.trace = argument;
    return "";
}

std::string take_log(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a file name";
    line.log = argument;
    line.settings.learn_every_cell = true;
    return "";
}

std::string take_stability(CommandLine& line, const char* argument) {
    if (argument == nullptr) {
        line.arguments.stability_reads = batch::DEFAULT_STABILITY_READS;
        return "";
    }
    return parse_stability_reads(argument, line.arguments.stability_reads);
}

std::string take_merge(CommandLine& line, const char* argument) {
    line.merge_given = true;
    return parse_merge_rule(argument, line.settings.merge);
}

std::string take_label(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a text that names the chip, such as cab3";
    line.settings.label = argument;
    return "";
}

// --checksum[=FILE], --identify[=FILE]: the file where one is given.
std::string take_checksum(CommandLine& line, const char* argument) {
    if (argument == nullptr) return "";
    return take_file(line, argument);
}

std::string take_chip_fault(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a fault such as stuck:1A3:1:0 or flaky:1A3:1 (see man earom)";
    line.chip_faults.emplace_back(argument);
    line.chip_fault_chips.push_back(static_cast<int>(line.chips.size()) - 1);
    return "";
}

std::string take_seed(CommandLine& line, const char* argument) { return parse_seed(argument, line.seed); }

// ---- the runs an option applies to, from the operations' properties ----

using batch::OperationFile;
using batch::OperationRow;

constexpr Fit ANY_RUN{true, [](const OperationRow&) { return true; }};
constexpr Fit WRITING{false, [](const OperationRow& row) { return row.writes_cells; }};
constexpr Fit DRY_RUN{false, [](const OperationRow& row) { return row.may_dry_run; }};
constexpr Fit READ_TARGET{false, [](const OperationRow& row) { return row.file == OperationFile::read_target; }};
// The runs that read or write a load file: its format and its offset.
constexpr Fit LOAD_FILE{false, [](const OperationRow& row) { return row.file != OperationFile::none; }};
constexpr Fit PROGRESS{false, [](const OperationRow& row) { return row.shows_progress; }};
constexpr Fit REPEATED{false, [](const OperationRow& row) { return row.may_repeat; }};
constexpr Fit LOGGED{false, [](const OperationRow& row) { return row.is_logged; }};
constexpr Fit WHOLE_READS{false, [](const OperationRow& row) { return row.reads_whole_chip; }};

using batch::Operation;

// In --help's order.
constexpr OptionRow ROWS[] = {
    {.name = "read", .letter = 'r', .argument = Argument::required, .argument_name = "FILE",
     .help = "read all 2048 cells into FILE and end", .selects = Operation::read, .take = take_file},
    {.name = "write", .letter = 'w', .argument = Argument::required, .argument_name = "FILE",
     .help = "burn FILE without any prompt and end", .selects = Operation::write, .take = take_file},
    {.name = "verify", .letter = 'v', .argument = Argument::required, .argument_name = "FILE",
     .help = "compare the chip with FILE and end", .selects = Operation::verify, .take = take_file},
    {.name = "blank-check", .letter = 'b', .help = "check that every cell holds FF and end",
     .selects = Operation::blank_check},
    {.name = "fill", .letter = 'f', .argument = Argument::required, .argument_name = "XX",
     .help = "fill every cell with the hexadecimal byte XX and end", .selects = Operation::fill, .take = take_fill},
    {.name = "self-test", .help = "check the port and the cable (writes no cell) and end",
     .selects = Operation::self_test},
    {.name = "set", .argument = Argument::required, .argument_name = "ADDR=XX[,XX...]",
     .help = "write the hexadecimal bytes XX from the cell ADDR on\nand end", .selects = Operation::set,
     .take = take_set},
    {.name = "dry-run", .letter = 'n',
     .help = "with {fits}: say what would be written\nand how long it would take; write nothing", .fits = DRY_RUN,
     .take = [](CommandLine& l, const char*) { return set(l.settings.dry_run); }},
    {.name = "stability", .argument = Argument::optional, .argument_name = "N",
     .help = "read every cell N times (2 to 10000, default 64), write\nnothing, name each cell and bit that changed, and end",
     .selects = Operation::stability, .take = take_stability},
    {.name = "checksum", .argument = Argument::optional, .argument_name = "FILE",
     .help = "print the chip's sum16, CRC-32 and SHA-1 and end; with\nFILE, those of FILE's image (the port untouched)",
     .selects = Operation::checksum, .selects_with_argument = Operation::checksum_file, .take = take_checksum},
    {.name = "dump", .help = "show the 2048 cells as hexdump -C shows a file and end", .selects = Operation::dump},
    {.name = "compare", .argument = Argument::required, .argument_name = "A",
     .help = "with a file B after it: compare A's image with B's cell\nby cell (the port untouched), say what the differences\nsuggest, and end",
     .selects = Operation::compare, .take = take_file},
    {.name = "identify", .argument = Argument::optional, .argument_name = "FILE",
     .help = "find the chip's image among the known images and end;\nwith FILE, FILE's image (the port untouched)",
     .selects = Operation::identify, .selects_with_argument = Operation::identify_file, .take = take_checksum},
    {.name = "reads", .argument = Argument::required, .argument_name = "K",
     .help = "with {fits}: read the whole chip K times (2 to 100),\nvote each bit, say where the reads differ",
     .fits = WHOLE_READS, .take = [](CommandLine& l, const char* a) { return parse_whole_reads(a, l.settings.reads); }},
    {.name = "merge", .argument = Argument::required, .argument_name = "RULE",
     .help = "with --reads: majority (the default), and or or", .fits = WHOLE_READS, .take = take_merge},
    {.name = "manifest", .help = "with {fits}: FILE.json beside FILE: its checksums, the\nreads' verdict, each unstable cell",
     .fits = READ_TARGET, .take = [](CommandLine& l, const char*) { return set(l.settings.manifest); }},
    {.name = "label", .argument = Argument::required, .argument_name = "TEXT",
     .help = "name the chip in the manifest and the log", .fits = LOGGED, .take = take_label},
    {.name = "force", .help = "let {fits} replace an existing FILE", .fits = READ_TARGET,
     .take = [](CommandLine& l, const char*) { return set(l.settings.force); }},
    {.name = "only-changed", .letter = 'u', .help = "with {fits}: write only the cells\nthat differ",
     .fits = WRITING, .settings_default = true,
     .take = [](CommandLine& l, const char*) { return set(l.settings.only_changed); }},
    {.name = "format", .letter = 'F', .argument = Argument::required, .argument_name = "FORMAT",
     .help = "ihex, srec or bin (default: from the file's content;\nfor --read, from FILE's extension)",
     .fits = LOAD_FILE, .settings_default = true, .take = take_format, .take_default = take_default_format},
    {.name = "offset", .argument = Argument::required, .argument_name = "ADDR",
     .help = "the file's address of cell 0, hexadecimal (F800)", .fits = LOAD_FILE, .take = take_offset},
    {.name = "chip", .argument = Argument::required, .argument_name = "IMAGE",
     .help = "keep the simulated chip's 2048 cells in the file IMAGE;\n"
             "given several times: every chip at once",
     .programs = Programs::earom_sim_only, .program_note = "the simulated chip", .repeatable = true,
     .take = take_chip},
    {.name = "pc-port", .argument = Argument::required, .argument_name = "KIND",
     .help = "bidirectional (today's ports, the default) or original", .programs = Programs::earom_sim_only,
     .program_note = "the simulated PC's port", .take = take_pc_port},
    {.name = "chip-fault", .argument = Argument::required, .argument_name = "FAULT",
     .help = "a fault of the simulated chip or cable (repeatable):\nstuck:ADDR:BIT:0|1, flaky:ADDR:BIT[:PERCENT],\n"
             "fading:ADDR:BIT, slow:MS, unplugged, unpowered,\nready-stuck, data-stuck:LINE:0|1, "
             "data-short:LINE:LINE,\nselect-open[:init|select-in]",
     .programs = Programs::earom_sim_only, .program_note = "the simulated chip", .repeatable = true,
     .take = take_chip_fault},
    {.name = "seed", .argument = Argument::required, .argument_name = "N",
     .help = "the flaky bits' random source (default 1: a run repeats)", .programs = Programs::earom_sim_only,
     .program_note = "the simulated chip", .take = take_seed},
    {.name = "port", .letter = 'p', .argument = Argument::required, .argument_name = "PORT",
     .help = "/dev/parportN, parportN or a device's path,\nor an I/O base such as 0x378;\n"
             "given several times: every programmer at once",
     .programs = Programs::earom_only, .program_note = "the real printer port", .repeatable = true,
     .settings_default = true, .take = take_port},
    {.name = "trace", .argument = Argument::required, .argument_name = "FILE",
     .help = "every port access and pause to FILE (-: standard error)", .settings_default = true,
     .take = take_trace},
    {.name = "repeat",
     .help = "after each chip, ask on the terminal for the next one\n(each operation on the chip but {misfits})",
     .fits = REPEATED, .take = [](CommandLine& l, const char*) { return set(l.repeat); }},
    {.name = "log", .argument = Argument::required, .argument_name = "FILE",
     .help = "append a JSON line for every chip to FILE\n(each operation on the chip but {misfits})",
     .fits = LOGGED, .settings_default = true, .take = take_log},
    {.name = "quiet", .letter = 'q', .help = "no progress line", .fits = PROGRESS, .settings_default = true,
     .take = [](CommandLine& l, const char*) { return set(l.settings.quiet); }},
    {.name = "config", .argument = Argument::required, .argument_name = "FILE",
     .help = "read the settings from FILE only (not ~/.config/earom/\nearom.conf, /etc/earom.conf)", .fits = ANY_RUN,
     .take = take_config},
    {.name = "no-config", .help = "read no settings file", .fits = ANY_RUN, .take = take_no_config},
    {.name = "help", .letter = 'h', .help = "show this help and end", .shows = Action::show_help},
    {.name = "version", .letter = 'V', .help = "show the version and end", .shows = Action::show_version},
};

}  // namespace

std::span<const OptionRow> option_table() { return ROWS; }

bool taken_by(const OptionRow& row, Executable executable) {
    switch (row.programs) {
        case Programs::earom_only: return executable == Executable::earom;
        case Programs::earom_sim_only: return executable == Executable::earom_sim;
        default: return true;
    }
}

Run run_of_line(const CommandLine& line) {
    if (line.action == Action::operation) return {Run::Kind::operation, &batch::operation_row(line.operation)};
    return {line.operands.empty() ? Run::Kind::menu : Run::Kind::burn};
}

bool fits(const OptionRow& row, const Run& run) {
    if (run.kind != Run::Kind::operation) return row.fits.operator_face;
    return row.fits.operation(*run.operation);
}

const OptionRow& row_selecting(batch::Operation operation) {
    for (const OptionRow& row : ROWS) {
        if (row.selects == operation || row.selects_with_argument == operation) return row;
    }
    // Every operation has its option row; the table's test holds it so.
    std::abort();
}

std::string option_of(batch::Operation operation) {
    const OptionRow& row = row_selecting(operation);
    std::string option = std::string("--") + row.name;
    if (row.selects_with_argument == operation) option += std::string("=") + row.argument_name;
    return option;
}

std::string run_phrase(const Run& run) {
    switch (run.kind) {
        case Run::Kind::menu: return "without an operation";
        case Run::Kind::burn: return "to the burn of FILE";
        default: return "to " + option_of(run.operation->operation);
    }
}

}  // namespace app
