// Arbitrary bytes as command-line words (split at NUL bytes; the first byte
// picks earom or earom-sim, and whether the last word is instead the text of
// a settings file): parsing never fails on its own state, a run that
// goes on holds only options that fit it, a usage error, help or version never
// reaches the port, and a usage error ends with status 2 and exactly its two
// lines on standard error. earom-sim's --chip-fault FAULTs go through the
// simulator's parser as its main does: a fault taken gives the simulated
// programmer a fault on a cell and a bit (or a line of the socket) that
// exist, a refused one is a usage error like any other.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run_files.h"
#include "app/settings_file.h"
#include "programs/program_run.h"
#include "simulator/chip_fault_text.h"
#include "simulator/simulated_programmer.h"
#include "tests/support/virtual_clock.h"
#include "tests/fuzz/reference_model.h"
#include "tests/support/program_rig.h"

using reference::require;

namespace {

// The line asks for that operation.
bool is(const app::CommandLine& line, batch::Operation operation) {
    return line.action == app::Action::operation && line.operation == operation;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const app::Executable executable = data[0] & 1 ? app::Executable::earom : app::Executable::earom_sim;
    std::vector<std::string> words{executable == app::Executable::earom ? "earom" : "earom-sim"};
    std::string word;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 1) words.push_back(word);
    std::vector<app::SettingsText> settings;
    if ((data[0] & 2) != 0 && words.size() > 1) {
        settings.push_back({"u.conf", true, "", words.back()});
        words.pop_back();
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());

    // The rig's files resolve the names of the run's files.
    fakes::ProgramRig rig;
    app::CommandLine bare = app::parse_command_line(int(argv.size()), argv.data(), executable);
    app::CommandLine line = bare;
    app::apply_settings(line, settings);
    app::refuse_shared_files(line);
    app::refuse_shared_files(bare);
    app::CommandLine again = app::parse_command_line(int(argv.size()), argv.data(), executable);
    app::apply_settings(again, settings);
    app::refuse_shared_files(again);
    require(line.action == again.action && line.operation == again.operation && line.usage_error.text() == again.usage_error.text() && line.arguments.file == again.arguments.file &&
                line.operands == again.operands,
            "parsing the same words twice gave two results");
    // A settings file changes no operation and no option given on the command
    // line; its fault names the file and the line.
    if (line.action != app::Action::usage_error) {
        require(line.action == bare.action && line.operation == bare.operation && line.arguments.file == bare.arguments.file && line.operands == bare.operands,
                "a settings file changed the run");
        if (bare.settings.format) require(line.settings.format == bare.settings.format, "a default beat -F");
        if (bare.port.given()) require(line.port.device == bare.port.device && line.port.io_base == bare.port.io_base,
                                       "a default beat -p");
        if (!bare.trace.empty()) require(line.trace == bare.trace, "a default beat --trace");
    }
    if (line.usage_error_in_file) require(line.usage_error.text().rfind("u.conf:", 0) == 0, "a settings fault without its place");
    require((line.action == app::Action::usage_error) == !line.usage_error.text().empty(), "a usage error without its line");
    require(line.usage_error.text().find('\n') == std::string::npos, "a usage error of more than one line");
    if (line.action == app::Action::operation) {
        require(line.operands.empty(), "an operation with an operand left over");
    }
    if (is(line, batch::Operation::read) || is(line, batch::Operation::write) || is(line, batch::Operation::verify)) {
        require(!line.arguments.file.empty(), "an operation on a file without its name");
    }
    if (executable == app::Executable::earom) require(line.chip.empty(), "--chip taken by earom");
    if (executable == app::Executable::earom_sim) require(!line.port.given(), "--port taken by earom-sim");
    if (line.port.io_base != 0) {
        require(line.port.io_base % 4 == 0 && line.port.io_base >= 0x100, "an I/O base outside the allowed range");
    }
    if (executable == app::Executable::earom) require(line.chip_faults.empty() && line.seed == 1, "--chip-fault or --seed taken by earom");
    if (app::reaches_chip(line) && !line.chip_faults.empty()) {
        // Each --chip's faults together, as earom-sim's main checks them.
        std::vector<simulator::FaultPlan> plans(std::max<size_t>(line.chips.size(), 1));
        for (size_t f = 0; f < line.chip_faults.size(); ++f) {
            simulator::FaultPlan& plan = plans[static_cast<size_t>(std::max(line.chip_fault_chips[f], 0))];
            const std::string fault = simulator::add_fault(plan, line.chip_faults[f]);
            require(fault.find('\n') == std::string::npos, "a refused FAULT of more than one line");
            if (fault.empty()) continue;
            require(fault.rfind("option '--chip-fault' needs ", 0) == 0 ||
                        (fault.rfind("option '--chip-fault' gives ", 0) == 0 && fault.find(" two faults, ") != std::string::npos),
                    "a refused FAULT that does not say so: " + fault);
            line.action = app::Action::usage_error;
            line.usage_error = ShownText::own(fault);
            break;
        }
        if (line.action != app::Action::usage_error) {
            fakes::VirtualClock clock;
            simulator::SimulatedProgrammer programmer(clock);
            for (const simulator::FaultPlan& plan : plans) {
                simulator::apply_faults(plan, programmer, line.seed);  // throws for a cell or bit that does not exist
            }
        }
    }
    if (is(line, batch::Operation::stability)) {
        require(line.arguments.stability_reads >= 2 && line.arguments.stability_reads <= 10000, "a stability check outside 2 to 10000 reads");
    }
    const bool off_the_port = is(line, batch::Operation::checksum_file) || is(line, batch::Operation::compare) ||
                              is(line, batch::Operation::identify_file);
    if (is(line, batch::Operation::compare)) {
        require(line.operands.empty(), "--compare left its B among the operands");
    }
    if (off_the_port) {
        require(!line.arguments.file.empty(), "a run on a file without its name");
        require(line.trace.empty() && line.chip.empty() && line.chip_faults.empty() && !line.port.given() &&
                    !line.original_pc_port,
                "a checksum of a file took an option of the port or the chip");
    }
    if (app::reaches_chip(line)) {
        // A run that goes on holds only options that fit it.
        const bool on_file = is(line, batch::Operation::read) || is(line, batch::Operation::write) ||
                             is(line, batch::Operation::verify) || off_the_port;
        const bool whole_read = is(line, batch::Operation::read) || is(line, batch::Operation::checksum) ||
                                is(line, batch::Operation::dump) || is(line, batch::Operation::identify);
        if (!whole_read) require(line.settings.reads == 1, "--reads taken without a whole read of the chip");
        require(line.settings.reads >= 1 && line.settings.reads <= 100, "--reads outside 2 to 100");
        if (line.merge_given) require(line.settings.reads >= 2, "--merge taken without --reads");
        if (line.settings.manifest) {
            require(is(line, batch::Operation::read) && line.arguments.file != "-", "--manifest without a file read");
        }
        if (!on_file) require(!line.settings.format && line.settings.offset == 0, "--format or --offset taken without a file");
        if (!is(line, batch::Operation::read)) require(!line.settings.force, "--force taken without --read");
        if (!is(line, batch::Operation::write) && !is(line, batch::Operation::fill) && !is(line, batch::Operation::set)) {
            require(!line.settings.only_changed, "--only-changed taken without a write, a fill or a set");
            require(!line.settings.dry_run, "--dry-run taken without a write, a fill or a set");
        }
        if (is(line, batch::Operation::set)) {
            require(!line.arguments.set_values.empty() && line.arguments.set_address + line.arguments.set_values.size() <= 0x800,
                    "--set past the chip");
        }
        if (line.action == app::Action::operator_face || is(line, batch::Operation::self_test) || off_the_port) {
            require(!line.settings.quiet, "--quiet taken where no progress line is shown");
        }
        if (executable == app::Executable::earom) require(!line.original_pc_port, "--pc-port taken by earom");
        // A bench of chips: several programmers or --repeat only for an
        // operation on the chip, each programmer once, never traced.
        const bool several = line.chips.size() > 1 || line.ports.size() > 1;
        const bool on_chip = line.action == app::Action::operation && !is(line, batch::Operation::self_test);
        if (several) require(line.action == app::Action::operation && !is(line, batch::Operation::read), "several programmers for a run that takes one");
        if (line.repeat) require(on_chip && !is(line, batch::Operation::read), "--repeat taken without an operation it repeats");
        if (!line.log.empty()) require(on_chip, "--log taken without an operation on the chip");
        if (several || line.repeat) require(line.trace.empty(), "--trace taken with a bench of chips");
        require(app::runs_a_bench(line) == (several || line.repeat), "a bench of chips where none was asked for");
        require(line.chip_fault_chips.size() == line.chip_faults.size(), "a --chip-fault without its chip");
        for (const int owner : line.chip_fault_chips) {
            require(owner < static_cast<int>(line.chips.size()), "a --chip-fault for a --chip not given");
            if (line.chips.size() > 1) require(owner >= 0, "a --chip-fault for none of several chips");
        }
        for (size_t i = 0; i < line.chips.size(); ++i) {
            for (size_t j = i + 1; j < line.chips.size(); ++j) require(line.chips[i] != line.chips[j], "one image for two chips");
        }
        return 0;  // operations are judged by the other targets
    }
    // An ambiguous abbreviation lists two or more options that it begins.
    const size_t ambiguous = line.usage_error.text().find('\'', 8);  // the quote that ends "option '--ABBREVIATION"
    if (ambiguous != std::string::npos && line.usage_error.text().rfind("option '--", 0) == 0 &&
        line.usage_error.text().compare(ambiguous, 16, "' is ambiguous: ") == 0) {
        const std::string prefix = line.usage_error.text().substr(8, ambiguous - 8);  // after "option '"
        const std::string names = line.usage_error.text().substr(ambiguous + 16);
        require(names.find(", ") != std::string::npos, "an ambiguity of one option");
        for (size_t at = 0; at < names.size();) {
            const size_t end = std::min(names.find(", ", at), names.size());
            require(names.compare(at, prefix.size(), prefix) == 0, "an ambiguity lists an option it does not begin");
            at = end + 2;
        }
    }

    rig.clear_records();
    const int status = RUN_PROGRAM_ON(rig.backends(), line);
    require(rig.port.trace.empty(), "a usage error, help or version reached the port");
    require(rig.keyboard.transcript.empty(), "a usage error, help or version wrote to the operator's terminal");
    if (line.action == app::Action::usage_error) {
        require(status == 2, "a usage error did not end with status 2");
        const std::string expected = (line.usage_error_in_file ? "" : words[0] + ": ") + line.usage_error.text() +
                                     "\nTry '" + words[0] +
                                     " --help' for more information.\n";
        require(rig.files.standard_error == expected, "a usage error's lines are not the two lines");
        require(rig.files.standard_output.empty(), "a usage error wrote to standard output");
    } else {
        require(status == 0, "help or version did not end with status 0");
        require(!rig.files.standard_output.empty() && rig.files.standard_error.empty(), "help or version misplaced");
    }
    return 0;
}
