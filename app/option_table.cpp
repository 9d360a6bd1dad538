#include "app/option_table.h"

#include <optional>
#include <vector>

#include "app/run_source.h"
#include "seam/quoted_word.h"
#include "batch/cable_check.h"
#include "batch/chip_operations.h"
#include "batch/read_vote.h"
#include "batch/stability_check.h"
#include "hextext/hex_digits.h"
#include "image/load_file.h"

namespace app {
namespace {

// Hexadecimal digits, with or without 0x, at most max_digits of them.
std::optional<uint64_t> parse_hex(const std::string& text, size_t max_digits) {
    size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) start = 2;
    if (text.size() == start || text.size() - start > max_digits) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const int digit = hex_digit_value(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}

// ---- the handlers: each takes its option's argument into the command line ----

std::string set(bool& flag) {
    flag = true;
    return "";
}

std::string take_file(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a file name (or - )";
    line.file = argument;
    return "";
}

std::string take_fill(CommandLine& line, const char* argument) {
    const auto byte = parse_hex(argument, 2);
    if (!byte) return "needs a hexadecimal byte 00 to FF, not " + quoted_word(argument);
    line.fill_value = static_cast<uint8_t>(*byte);
    return "";
}

std::string take_format_into(std::optional<image::FileFormat>& format, const char* argument) {
    format = image::format_named(argument);
    if (!format) return "needs ihex, srec or bin, not " + quoted_word(argument);
    return "";
}

std::string take_format(CommandLine& line, const char* argument) {
    return take_format_into(line.settings.format, argument);
}

// A default format never overrides a name's extension: a .bin backup restores.
std::string take_default_format(CommandLine& line, const char* argument) {
    return take_format_into(line.settings.default_format, argument);
}

std::string take_offset(CommandLine& line, const char* argument) {
    // The last cell's address must fit in 32 bits, as every format writes it.
    const auto offset = parse_hex(argument, 8);
    if (!offset || *offset > 0xFFFFF800) {
        return "needs a hexadecimal address from 0 to FFFFF800 (such as F800), not " + quoted_word(argument);
    }
    line.settings.offset = *offset;
    return "";
}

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
    const std::string kind = argument;
    if (kind != "bidirectional" && kind != "original") return "needs bidirectional or original, not " + quoted_word(kind);
    line.original_pc_port = kind == "original";
    return "";
}

// "parport0" as /sys/class/parport and dmesg name a port: its ppdev node.
bool is_port_name(const std::string& text) {
    const std::string stem = "parport";
    if (text.size() <= stem.size() || text.compare(0, stem.size(), stem) != 0) return false;
    return text.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

// A path (absolute, or relative with a '/': ./lp-link, dev/parport0) names
// the device, a port's name its node in /dev, anything else an I/O base.
platform::PortRequest port_request(const char* argument, std::string& fault) {
    const std::string text = argument;
    platform::PortRequest request;
    if (text.find('/') != std::string::npos) {
        request.device = text;
        return request;
    }
    if (is_port_name(text)) {
        request.device = "/dev/" + text;
        return request;
    }
    const auto base = parse_hex(text, 4);
    if (!base || *base < 0x100 || *base > 0xFFFC || *base % 4 != 0) {
        fault = "needs a device such as /dev/parport0 or an I/O base such as 0x378 (a multiple of 4 from 0x100 to "
                "0xfffc), not " +
                quoted_word(text);
        return request;
    }
    request.io_base = static_cast<uint16_t>(*base);
    return request;
}

std::string take_port(CommandLine& line, const char* argument) {
    std::string fault;
    const platform::PortRequest request = port_request(argument, fault);
    if (!fault.empty()) return fault;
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

// ADDR=XX[,XX...]: the first cell, then at least one byte; all within the chip.
std::string take_set(CommandLine& line, const char* argument) {
    const std::string text = argument;
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return "needs ADDR=XX[,XX...] (such as 1F0=00,3A), not " + quoted_word(text);
    const auto address = parse_hex(text.substr(0, equals), 8);
    if (!address || *address > 0x7FF) {
        return "needs a hexadecimal cell address from 0 to 7FF before '=', not " + quoted_word(text.substr(0, equals));
    }
    std::vector<uint8_t> values;
    size_t start = equals + 1;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto value = parse_hex(word, 8);
        if (!value || *value > 0xFF) return "needs hexadecimal bytes 00 to FF after '=', not " + quoted_word(word);
        values.push_back(static_cast<uint8_t>(*value));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (*address + values.size() > 0x800) {
        return "writes past the chip: " + std::to_string(values.size()) + " bytes from " +
               quoted_word(text.substr(0, equals)) + " go beyond the last cell, 7FF";
    }
    line.set_address = static_cast<uint16_t>(*address);
    line.set_values = values;
    return "";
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

std::optional<uint64_t> parse_decimal(const std::string& text, uint64_t most) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}

std::string take_stability(CommandLine& line, const char* argument) {
    if (argument == nullptr) {
        line.stability_reads = batch::DEFAULT_STABILITY_READS;
        return "";
    }
    const auto reads = parse_decimal(argument, batch::MOST_STABILITY_READS);
    if (!reads || *reads < static_cast<uint64_t>(batch::LEAST_STABILITY_READS)) {
        return "needs a number of reads from 2 to 10000, not " + quoted_word(argument);
    }
    line.stability_reads = static_cast<int>(*reads);
    return "";
}

std::string take_reads(CommandLine& line, const char* argument) {
    const auto reads = parse_decimal(argument, batch::MOST_WHOLE_READS);
    if (!reads || *reads < static_cast<uint64_t>(batch::LEAST_WHOLE_READS)) {
        return "needs a number of whole reads from 2 to 100, not " + quoted_word(argument);
    }
    line.settings.reads = static_cast<int>(*reads);
    return "";
}

std::string take_merge(CommandLine& line, const char* argument) {
    const auto rule = batch::merge_rule_named(argument);
    if (!rule) return "needs majority, and or or, not " + quoted_word(argument);
    line.settings.merge = *rule;
    line.merge_given = true;
    return "";
}

std::string take_label(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a text that names the chip, such as cab3";
    line.settings.label = argument;
    return "";
}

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

std::string take_seed(CommandLine& line, const char* argument) {
    const auto seed = parse_decimal(argument, 0xFFFFFFFFu);
    if (!seed) return "needs a number from 0 to 4294967295, not " + quoted_word(argument);
    line.seed = static_cast<uint32_t>(*seed);
    return "";
}

// The operations that read the whole chip and may read it several times.
constexpr Runs WHOLE_READ_RUNS = READ_RUN | CHECKSUM_RUN | DUMP_RUN;
// The operations that show a progress line.
constexpr Runs PROGRESS_RUNS = READ_RUN | WRITE_RUN | VERIFY_RUN | BLANK_CHECK_RUN | FILL_RUN | SET_RUN |
                               STABILITY_RUN | CHECKSUM_RUN | DUMP_RUN;
// The operations that write cells.
constexpr Runs WRITING_RUNS = WRITE_RUN | FILL_RUN | SET_RUN;
// The runs that read a load file.
constexpr Runs LOAD_FILE_RUNS = READ_RUN | WRITE_RUN | VERIFY_RUN | CHECKSUM_FILE_RUN;
// The operations on a chip that --repeat runs again on the next chip.
constexpr Runs REPEATED_RUNS = WRITE_RUN | VERIFY_RUN | BLANK_CHECK_RUN | FILL_RUN | SET_RUN | STABILITY_RUN |
                               CHECKSUM_RUN | DUMP_RUN;
// The operations that --log writes a line for.
constexpr Runs LOGGED_RUNS = READ_RUN | REPEATED_RUNS;

// In --help's order.
constexpr OptionRow ROWS[] = {
    {.name = "read", .letter = 'r', .argument = Argument::required, .argument_name = "FILE",
     .help = "read all 2048 cells into FILE and end", .selects = Action::read, .take = take_file,
     .run = [](const CommandLine& l) { return batch::read_chip(l.settings, l.file, read_source_of(l)); }},
    {.name = "write", .letter = 'w', .argument = Argument::required, .argument_name = "FILE",
     .help = "burn FILE without any prompt and end", .selects = Action::write, .take = take_file,
     .run = [](const CommandLine& l) { return batch::write_chip(l.settings, l.file); },
     .prepare = [](const CommandLine& l) { batch::load_file_once(l.settings, l.file, "nothing was written"); }},
    {.name = "verify", .letter = 'v', .argument = Argument::required, .argument_name = "FILE",
     .help = "compare the chip with FILE and end", .selects = Action::verify, .take = take_file,
     .run = [](const CommandLine& l) { return batch::verify_chip(l.settings, l.file); },
     .prepare = [](const CommandLine& l) { batch::load_file_once(l.settings, l.file, "nothing was compared"); }},
    {.name = "blank-check", .letter = 'b', .help = "check that every cell holds FF and end",
     .selects = Action::blank_check, .run = [](const CommandLine& l) { return batch::blank_check(l.settings); }},
    {.name = "fill", .letter = 'f', .argument = Argument::required, .argument_name = "XX",
     .help = "fill every cell with the hexadecimal byte XX and end", .selects = Action::fill, .take = take_fill,
     .run = [](const CommandLine& l) { return batch::fill_chip(l.settings, l.fill_value); }},
    {.name = "self-test", .help = "check the port and the cable (writes no cell) and end",
     .selects = Action::self_test, .run = [](const CommandLine& l) { return batch::cable_check(l.settings); }},
    {.name = "set", .argument = Argument::required, .argument_name = "ADDR=XX[,XX...]",
     .help = "write the hexadecimal bytes XX from the cell ADDR on\nand end", .selects = Action::set,
     .take = take_set,
     .run = [](const CommandLine& l) { return batch::set_cells(l.settings, l.set_address, l.set_values); }},
    {.name = "dry-run", .letter = 'n',
     .help = "with --write, --fill, --set: say what would be written\nand how long it would take; write nothing",
     .fits = WRITING_RUNS, .take = [](CommandLine& l, const char*) { return set(l.settings.dry_run); }},
    {.name = "stability", .argument = Argument::optional, .argument_name = "N",
     .help = "read every cell N times (2 to 10000, default 64), write\nnothing, name each cell and bit that changed, and end",
     .selects = Action::stability, .take = take_stability,
     .run = [](const CommandLine& l) { return batch::stability_check(l.settings, l.stability_reads); }},
    {.name = "checksum", .argument = Argument::optional, .argument_name = "FILE",
     .help = "print the chip's sum16, CRC-32 and SHA-1 and end; with\nFILE, those of FILE's image (the port untouched)",
     .selects = Action::checksum, .selects_with_argument = Action::checksum_file, .take = take_checksum,
     .run = [](const CommandLine& l) {
         return l.action == Action::checksum_file ? batch::checksum_file(l.settings, l.file)
                                                  : batch::checksum_chip(l.settings);
     }},
    {.name = "dump", .help = "show the 2048 cells as hexdump -C shows a file and end", .selects = Action::dump,
     .run = [](const CommandLine& l) { return batch::dump_chip(l.settings); }},
    {.name = "reads", .argument = Argument::required, .argument_name = "K",
     .help = "with --read, --checksum, --dump: read the whole chip K\ntimes (2 to 100), vote each bit, say where the reads\ndiffer",
     .fits = WHOLE_READ_RUNS, .take = take_reads},
    {.name = "merge", .argument = Argument::required, .argument_name = "RULE",
     .help = "with --reads: majority (the default), and or or", .fits = WHOLE_READ_RUNS, .take = take_merge},
    {.name = "manifest", .help = "with --read: FILE.json beside FILE: its checksums, the\nreads' verdict, each unstable cell",
     .fits = READ_RUN, .take = [](CommandLine& l, const char*) { return set(l.settings.manifest); }},
    {.name = "label", .argument = Argument::required, .argument_name = "TEXT",
     .help = "name the chip in the manifest and the log", .fits = LOGGED_RUNS, .take = take_label},
    {.name = "force", .help = "let --read replace an existing FILE", .fits = READ_RUN,
     .take = [](CommandLine& l, const char*) { return set(l.settings.force); }},
    {.name = "only-changed", .letter = 'u', .help = "with --write, --fill, --set: write only the cells\nthat differ",
     .fits = WRITING_RUNS, .settings_default = true,
     .take = [](CommandLine& l, const char*) { return set(l.settings.only_changed); }},
    {.name = "format", .letter = 'F', .argument = Argument::required, .argument_name = "FORMAT",
     .help = "ihex, srec or bin (default: from the file's content;\nfor --read, from FILE's extension)",
     .fits = LOAD_FILE_RUNS, .settings_default = true, .take = take_format,
     .take_default = take_default_format},
    {.name = "offset", .argument = Argument::required, .argument_name = "ADDR",
     .help = "the file's address of cell 0, hexadecimal (F800)", .fits = LOAD_FILE_RUNS,
     .take = take_offset},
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
     .help = "after each chip, ask on the terminal for the next one\n"
             "(each operation on the chip but --read, --self-test)",
     .fits = REPEATED_RUNS, .take = [](CommandLine& l, const char*) { return set(l.repeat); }},
    {.name = "log", .argument = Argument::required, .argument_name = "FILE",
     .help = "append a JSON line for every chip to FILE\n(each operation on the chip but --self-test)",
     .fits = LOGGED_RUNS, .settings_default = true, .take = take_log},
    {.name = "quiet", .letter = 'q', .help = "no progress line", .fits = PROGRESS_RUNS, .settings_default = true,
     .take = [](CommandLine& l, const char*) { return set(l.settings.quiet); }},
    {.name = "config", .argument = Argument::required, .argument_name = "FILE",
     .help = "read the settings from FILE only (not ~/.config/earom/\nearom.conf, /etc/earom.conf)", .fits = ANY_RUN,
     .take = take_config},
    {.name = "no-config", .help = "read no settings file", .fits = ANY_RUN, .take = take_no_config},
    {.name = "help", .letter = 'h', .help = "show this help and end", .selects = Action::show_help},
    {.name = "version", .letter = 'V', .help = "show the version and end", .selects = Action::show_version},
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

Runs run_of_line(const CommandLine& line) {
    if (line.action != Action::operator_face) return run_of(line.action);
    return line.operands.empty() ? MENU_RUN : BURN_RUN;
}

const OptionRow* row_selecting(Action action) {
    if (action == Action::operator_face) return nullptr;
    for (const OptionRow& row : ROWS) {
        if (row.selects == action || (row.selects_with_argument == action && action != Action::operator_face)) {
            return &row;
        }
    }
    return nullptr;
}

std::string run_phrase(Runs run) {
    if (run == MENU_RUN) return "without an operation";
    if (run == BURN_RUN) return "to the burn of FILE";
    for (const OptionRow& row : ROWS) {
        if (row.run != nullptr && run_of(row.selects) == run) return std::string("to --") + row.name;
        if (row.run != nullptr && row.selects_with_argument != Action::operator_face &&
            run_of(row.selects_with_argument) == run) {
            return std::string("to --") + row.name + "=" + row.argument_name;
        }
    }
    return "to this run";
}

}  // namespace app
