// The command line as a table: each option in its long and short form, "--",
// and every usage error with its line, status 2 and no port access.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/option_table.h"
#include "tests/support/program_rig.h"

using app::Action;
using batch::Operation;
using app::CommandLine;
using app::Executable;
using app::parse_command_line;
using app::runs_a_bench;

namespace {

// Builds an argument array the way a shell would hand it over, so the rows below need only name
// the words after the program. The vector is taken by value because the program word is put in
// front of it and because its strings must outlive the call to the parser: argv holds pointers
// into them, not copies.
CommandLine parse(Executable executable, std::vector<std::string> words) {
    // The program word goes in before the pointers are collected, since inserting moves the
    // strings and would leave earlier pointers dangling. Both paths contain a slash, so the parser
    // meets a first word with a directory in front of the name.
    words.insert(words.begin(), executable == Executable::earom ? "/usr/bin/earom" : "build/earom-sim");
    std::vector<const char*> argv;
    // The loop variable must stay a reference. With a copy, c_str() would point into a string that
    // dies at the end of its iteration.
    for (const std::string& word : words) argv.push_back(word.c_str());
    // The count includes the program word: {"-r", "x"} becomes three entries, and options start at
    // index 1.
    return app::parse_command_line(int(argv.size()), argv.data(), executable);
}

// What a command line asks for: its action, and with Action::operation its operation.
struct Asked {
    // The parsed result is split in two because an operation has a meaning only beside
    // Action::operation. The defaulted comparison looks at both members, so a value for any other
    // action has to carry the same filler operation on both sides.
    Action action;
    // The filler for actions that select no operation. It must stay the same value that asked_of()
    // puts in, or FACE, HELP and VERSION would stop matching.
    Operation operation = Operation::read;
    bool operator==(const Asked&) const = default;
};

// Brings a parsed line into comparable form. Whatever operation the parser left behind is replaced
// by read unless the action is an operation. For "-b --help" the action is show_help, so the
// result is {show_help, read} and equals HELP, even if line.operation still says blank_check.
Asked asked_of(const CommandLine& line) {
    return {line.action, line.action == Action::operation ? line.operation : Operation::read};
}

// Short form for the table rows, with the action filled in so that a row cannot name an operation
// and forget Action::operation.
constexpr Asked op(Operation operation) { return {Action::operation, operation}; }
// This and the two constants below leave the operation out and so get the default read, the value
// asked_of() gives for the same actions.
constexpr Asked FACE{Action::operator_face};
constexpr Asked HELP{Action::show_help};
constexpr Asked VERSION{Action::show_version};

// One row of the table of accepted lines. The file is compared in every row, so a row without a
// file argument has to expect "". An operand without an operation is not a file argument:
// {"a.hex"} expects an empty file and looks for the name in operands through holds.
struct Accepted {
    std::vector<std::string> words;
    // Part of the row because the two programs accept different options: --chip belongs to one and
    // --port to the other.
    Executable executable;
    Asked asked;
    std::string file;
    // Checks one field beyond the action and the file.
    bool (*holds)(const CommandLine&);
};

// For rows whose action and file say everything. The test calls holds without looking for null, so
// a row cannot leave it out. Being a plain function pointer, it takes this function or a lambda
// without captures.
bool nothing_else(const CommandLine&) { return true; }

// An empty fixture: its only work is to tie the row type to the test and to the table, which find
// each other by this name.
class AcceptedCommandLines : public ::testing::TestWithParam<Accepted> {};

// Runs once per row and calls only the parser, so an accepted line is judged by its fields without
// starting a program. The checks are EXPECT and not ASSERT: a row that fails one still reports the
// others.
TEST_P(AcceptedCommandLines, GiveTheirActionAndValues) {
    const Accepted& case_ = GetParam();
    const CommandLine line = parse(case_.executable, case_.words);
    // Compared as text instead of being tested for emptiness, so that a row refused by mistake
    // shows the parser's own message in the failure.
    EXPECT_EQ(line.usage_error.text(), "");
    EXPECT_TRUE(asked_of(line) == case_.asked);
    // For an operation that reads or writes a file this is its argument as typed. "-" stays "-"
    // here and is not replaced by a stream name.
    EXPECT_EQ(line.arguments.file, case_.file);
    EXPECT_TRUE(case_.holds(line));
}

// These two short names serve the tables and the single tests further down, where the program
// decides which options are known and which are refused.
const auto SIM = Executable::earom_sim;
const auto REAL = Executable::earom;

// Rows are numbered by their position in the test names, so a row put in the middle shifts the
// numbers after it. The same meaning is tried in several spellings: "--read=backup.hex" and "-r
// backup.hex", the argument attached as in "-wa.hex", and clusters such as "-qb" or "-uf 00",
// where only the last letter can take the following word. Expected numbers are written as values:
// "005A" has two significant digits and must give 0x5A.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedCommandLines,
    ::testing::Values(
        Accepted{{}, SIM, FACE, "", [](const CommandLine& l) { return l.operands.empty(); }},
        Accepted{{"a.hex"}, SIM, FACE, "",
                 [](const CommandLine& l) { return l.operands == std::vector<std::string>{"a.hex"}; }},
        Accepted{{"a", "b"}, SIM, FACE, "", [](const CommandLine& l) { return l.operands.size() == 2; }},
        Accepted{{"--", "-odd-name.hex"}, SIM, FACE, "",
                 [](const CommandLine& l) { return l.operands == std::vector<std::string>{"-odd-name.hex"}; }},
        Accepted{{"--read=backup.hex"}, SIM, op(Operation::read), "backup.hex", nothing_else},
        Accepted{{"-r", "backup.hex"}, SIM, op(Operation::read), "backup.hex", nothing_else},
        Accepted{{"--read", "-"}, SIM, op(Operation::read), "-", nothing_else},
        Accepted{{"--write=a.hex"}, SIM, op(Operation::write), "a.hex", nothing_else},
        Accepted{{"-wa.hex"}, SIM, op(Operation::write), "a.hex", nothing_else},
        Accepted{{"--verify=a.hex"}, SIM, op(Operation::verify), "a.hex", nothing_else},
        Accepted{{"-v", "-"}, SIM, op(Operation::verify), "-", nothing_else},
        Accepted{{"--blank-check"}, SIM, op(Operation::blank_check), "", nothing_else},
        Accepted{{"-b"}, SIM, op(Operation::blank_check), "", nothing_else},
        Accepted{{"--fill=5A"}, SIM, op(Operation::fill), "", [](const CommandLine& l) { return l.arguments.fill_value == 0x5A; }},
        // A byte is at most two significant digits, leading zeros allowed, for --fill as for --set.
        Accepted{{"--fill=005A"}, SIM, op(Operation::fill), "", [](const CommandLine& l) { return l.arguments.fill_value == 0x5A; }},
        Accepted{{"--fill=0x00FF"}, SIM, op(Operation::fill), "", [](const CommandLine& l) { return l.arguments.fill_value == 0xFF; }},
        Accepted{{"--fill=0000"}, SIM, op(Operation::fill), "", [](const CommandLine& l) { return l.arguments.fill_value == 0; }},
        Accepted{{"--set=10=000000005A,0x0001"}, SIM, op(Operation::set), "",
                 [](const CommandLine& l) { return l.arguments.set_values == std::vector<uint8_t>{0x5A, 0x01}; }},
        Accepted{{"--set=1F0=00,3a,FF"}, SIM, op(Operation::set), "",
                 [](const CommandLine& l) {
                     // The first '=' ends the option name and the second parts address from bytes:
                     // "--set=1F0=00,3a,FF" gives address 0x1F0 and the bytes 00, 3A, FF. The
                     // order of the list matters, and the lower-case digit reads like an
                     // upper-case one.
                     return l.arguments.set_address == 0x1F0 && l.arguments.set_values == std::vector<uint8_t>{0x00, 0x3A, 0xFF};
                 }},
        Accepted{{"-u", "-n", "--set=0x7FF=1"}, SIM, op(Operation::set), "",
                 [](const CommandLine& l) {
                     // Three options in one line, each leaving its own field: -n the dry run, -u
                     // only_changed, --set the address and byte. 0x7FF is the last cell, so one
                     // byte just fits; the row also shows the 0x prefix on an address and a byte
                     // of a single digit.
                     return l.arguments.set_address == 0x7FF && l.arguments.set_values.size() == 1 && l.settings.dry_run &&
                            l.settings.only_changed;
                 }},
        Accepted{{"--dry-run", "-f", "00"}, SIM, op(Operation::fill), "", [](const CommandLine& l) { return l.settings.dry_run; }},
        Accepted{{"-f", "0"}, SIM, op(Operation::fill), "", [](const CommandLine& l) { return l.arguments.fill_value == 0; }},
        Accepted{{"-f", "0xff"}, SIM, op(Operation::fill), "", [](const CommandLine& l) { return l.arguments.fill_value == 0xFF; }},
        Accepted{{"--self-test"}, SIM, op(Operation::self_test), "", nothing_else},
        Accepted{{"--self-test"}, REAL, op(Operation::self_test), "", nothing_else},
        Accepted{{"-r", "x.hex", "--force"}, SIM, op(Operation::read), "x.hex", [](const CommandLine& l) { return l.settings.force; }},
        Accepted{{"-w", "x.hex", "--only-changed"}, SIM, op(Operation::write), "x.hex",
                 [](const CommandLine& l) { return l.settings.only_changed; }},
        Accepted{{"-uf", "00"}, SIM, op(Operation::fill), "", [](const CommandLine& l) { return l.settings.only_changed; }},
        Accepted{{"-b", "--quiet"}, SIM, op(Operation::blank_check), "", [](const CommandLine& l) { return l.settings.quiet; }},
        Accepted{{"-qb"}, SIM, op(Operation::blank_check), "", [](const CommandLine& l) { return l.settings.quiet; }},
        Accepted{{"--help"}, SIM, HELP, "", nothing_else},
        Accepted{{"-h"}, REAL, HELP, "", nothing_else},
        Accepted{{"--version"}, SIM, VERSION, "", nothing_else},
        Accepted{{"-V"}, REAL, VERSION, "", nothing_else},
        Accepted{{"--chip=cells.img"}, SIM, FACE, "",
                 [](const CommandLine& l) { return l.chip == "cells.img"; }},
        Accepted{{"--chip", "cells.img", "-b"}, SIM, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.chip == "cells.img"; }},
        Accepted{{"--chip=c.img", "a.hex"}, SIM, FACE, "",
                 [](const CommandLine& l) { return l.chip == "c.img" && l.operands.size() == 1; }},
        Accepted{{"-w", "a.s19", "--format=srec"}, SIM, op(Operation::write), "a.s19",
                 [](const CommandLine& l) { return l.settings.format == image::FileFormat::s_records; }},
        Accepted{{"-F", "bin", "-r", "a.hex"}, SIM, op(Operation::read), "a.hex",
                 [](const CommandLine& l) { return l.settings.format == image::FileFormat::raw_binary; }},
        Accepted{{"-F", "ihex", "-v", "a"}, SIM, op(Operation::verify), "a",
                 [](const CommandLine& l) { return l.settings.format == image::FileFormat::intel_hex; }},
        Accepted{{"-w", "a.hex", "--offset=F800"}, SIM, op(Operation::write), "a.hex",
                 [](const CommandLine& l) { return l.settings.offset == 0xF800; }},
        Accepted{{"-w", "a.hex", "--offset", "0x10000"}, SIM, op(Operation::write), "a.hex",
                 [](const CommandLine& l) { return l.settings.offset == 0x10000; }},
        // A leading 0 without an x is a digit, not a prefix.
        Accepted{{"-w", "a.hex", "--offset=0F800"}, SIM, op(Operation::write), "a.hex",
                 [](const CommandLine& l) { return l.settings.offset == 0xF800; }},
        // The upper bound: cell 2047 at FFFFFFFFh.
        Accepted{{"-w", "a.hex", "--offset=FFFFF800"}, SIM, op(Operation::write), "a.hex",
                 [](const CommandLine& l) { return l.settings.offset == 0xFFFFF800; }},
        Accepted{{"--port=/dev/parport1", "-b"}, REAL, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.port.device == "/dev/parport1" && l.port.io_base == 0; }},
        Accepted{{"-p", "parport0", "-b"}, REAL, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.port.device == "/dev/parport0" && l.port.io_base == 0; }},
        Accepted{{"--port=parport12", "-b"}, REAL, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.port.device == "/dev/parport12"; }},
        Accepted{{"--port=./lp-link", "-b"}, REAL, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.port.device == "./lp-link"; }},
        Accepted{{"--port=dev/parport0", "-b"}, REAL, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.port.device == "dev/parport0"; }},
        Accepted{{"-p", "0xd010"}, REAL, FACE, "",
                 [](const CommandLine& l) { return l.port.io_base == 0xD010 && l.port.device.empty(); }},
        Accepted{{"-p", "378", "--self-test"}, REAL, op(Operation::self_test), "",
                 [](const CommandLine& l) { return l.port.io_base == 0x378; }},
        // The ends of the I/O bases taken: 100h and FFFCh.
        Accepted{{"-p", "0x100", "-b"}, REAL, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.port.io_base == 0x100; }},
        Accepted{{"-p", "fffc", "-b"}, REAL, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.port.io_base == 0xFFFC; }},
        // Bytes that end just at the last cell.
        Accepted{{"--set=7FE=1,2"}, SIM, op(Operation::set), "",
                 [](const CommandLine& l) { return l.arguments.set_address == 0x7FE && l.arguments.set_values.size() == 2; }},
        Accepted{{"--pc-port=original", "-b"}, SIM, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.original_pc_port; }},
        Accepted{{"--pc-port=bidirectional"}, SIM, FACE, "",
                 [](const CommandLine& l) { return !l.original_pc_port; }},
        Accepted{{"--trace=port.log"}, SIM, FACE, "",
                 [](const CommandLine& l) { return l.trace == "port.log"; }},
        Accepted{{"--trace", "t.log", "-b"}, REAL, op(Operation::blank_check), "",
                 [](const CommandLine& l) { return l.trace == "t.log"; }},
        // Unambiguous abbreviations, as getopt_long allows them.
        Accepted{{"--blank"}, SIM, op(Operation::blank_check), "", nothing_else},
        // Options after the operand are options too; help wins over the rest.
        Accepted{{"a.hex", "--trace=t.log"}, SIM, FACE, "",
                 [](const CommandLine& l) { return l.trace == "t.log" && l.operands.size() == 1; }},
        Accepted{{"-b", "--help"}, SIM, HELP, "", nothing_else},
        // Help and version do not judge whether the other options fit.
        Accepted{{"--force", "--help"}, SIM, HELP, "", nothing_else},
        Accepted{{"-u", "-V"}, REAL, VERSION, "", nothing_else},
        // The options that fit each run: --quiet where a progress line is shown,
        // --format and --offset where a file is read or written, and the port's
        // options on every run that reaches the chip, the menu and the burn too.
        Accepted{{"-q", "-r", "x"}, SIM, op(Operation::read), "x", [](const CommandLine& l) { return l.settings.quiet; }},
        Accepted{{"-q", "-w", "x"}, SIM, op(Operation::write), "x", [](const CommandLine& l) { return l.settings.quiet; }},
        Accepted{{"-q", "-v", "x"}, SIM, op(Operation::verify), "x", [](const CommandLine& l) { return l.settings.quiet; }},
        Accepted{{"-qf", "00"}, SIM, op(Operation::fill), "", [](const CommandLine& l) { return l.settings.quiet; }},
        Accepted{{"-r", "x.s19", "--offset=F800"}, SIM, op(Operation::read), "x.s19",
                 [](const CommandLine& l) { return l.settings.offset == 0xF800; }},
        Accepted{{"-v", "x", "--offset=F800", "-F", "bin"}, SIM, op(Operation::verify), "x",
                 [](const CommandLine& l) {
                     // Both options stand after the operation and its file. Testing the two fields
                     // together shows that neither undoes the other and that options may follow
                     // the operation they belong to.
                     return l.settings.offset == 0xF800 && l.settings.format == image::FileFormat::raw_binary;
                 }},
        Accepted{{"-p", "0x278", "--trace=t", "a.hex"}, REAL, FACE, "",
                 [](const CommandLine& l) { return l.port.io_base == 0x278 && l.trace == "t"; }},
        Accepted{{"--chip=c", "--pc-port=original", "--trace=t"}, SIM, FACE, "",
                 [](const CommandLine& l) { return l.chip == "c" && l.original_pc_port && l.operands.empty(); }},
        Accepted{{"--trace=t", "--chip=c", "--self-test"}, SIM, op(Operation::self_test), "",
                 [](const CommandLine& l) { return l.chip == "c" && l.trace == "t"; }},
        Accepted{{"--self"}, REAL, op(Operation::self_test), "", nothing_else},
        // Judging a chip: N and FILE are optional, and given only with '='.
        Accepted{{"--stability"}, SIM, op(Operation::stability), "", [](const CommandLine& l) { return l.arguments.stability_reads == 64; }},
        Accepted{{"--stability=2"}, REAL, op(Operation::stability), "", [](const CommandLine& l) { return l.arguments.stability_reads == 2; }},
        Accepted{{"-q", "--stability=10000"}, SIM, op(Operation::stability), "",
                 [](const CommandLine& l) { return l.arguments.stability_reads == 10000 && l.settings.quiet; }},
        Accepted{{"--checksum"}, SIM, op(Operation::checksum), "", nothing_else},
        Accepted{{"-q", "--checksum", "-p", "0x378"}, REAL, op(Operation::checksum), "",
                 [](const CommandLine& l) { return l.settings.quiet; }},
        Accepted{{"--checksum=a.bin", "-F", "bin", "--offset=F800"}, SIM, op(Operation::checksum_file), "a.bin",
                 [](const CommandLine& l) { return l.settings.offset == 0xF800; }},
        Accepted{{"--checksum=-"}, REAL, op(Operation::checksum_file), "-", nothing_else},
        Accepted{{"--checksum=a.hex", "--no-config"}, REAL, op(Operation::checksum_file), "a.hex", nothing_else},
        Accepted{{"--config=e.conf", "--checksum=a.hex"}, SIM, op(Operation::checksum_file), "a.hex", nothing_else},
        Accepted{{"--dump", "--trace=t"}, REAL, op(Operation::dump), "", [](const CommandLine& l) { return l.trace == "t"; }},
        Accepted{{"--chip-fault=stuck:1:1:1", "--chip-fault=slow:10", "--seed=7", "--stability"}, SIM,
                 op(Operation::stability), "",
                 [](const CommandLine& l) {
                     // A repeated --chip-fault adds to a list and keeps the order and the text as
                     // given, "stuck:1:1:1" before "slow:10". The last row of this table gives no
                     // --seed and expects 1, so 7 can come only from the command line.
                     return l.chip_faults == std::vector<std::string>{"stuck:1:1:1", "slow:10"} && l.seed == 7;
                 }},
        Accepted{{"--seed=4294967295", "--chip-fault=flaky:0:0"}, SIM, FACE, "",
                 [](const CommandLine& l) { return l.seed == 4294967295u && l.chip_faults.size() == 1; }},
        Accepted{{"-b"}, SIM, op(Operation::blank_check), "", [](const CommandLine& l) { return l.seed == 1; }}));

// One row of the table of refused lines. It has no fields to expect, since a refused line is
// judged by what the whole program prints and returns.
struct Refused {
    std::vector<std::string> words;
    Executable executable;
    // Holds the message alone: the program name before it, the line break and the hint after it
    // are added by the test, so the same wording can serve either program.
    std::string line;  // the usage error, after "PROGRAM: "
};

// A fixture of its own keeps these rows, which run the program, apart from those above, which only
// parse. Both tables may therefore use the same instantiation name.
class RefusedCommandLines : public ::testing::TestWithParam<Refused> {};

// Goes through the rig and not through parse(), because the exit status, the two output streams
// and the port can be seen only when the program runs.
TEST_P(RefusedCommandLines, NameTheFaultEndWithStatus2AndNeverReachThePort) {
    const Refused& case_ = GetParam();
    fakes::ProgramRig rig;
    // The executable decides which options are accepted and the program name is what the messages
    // show. They are separate settings of the rig, so both must be changed for the real program.
    rig.executable = case_.executable;
    rig.program_name = case_.executable == REAL ? "earom" : "earom-sim";
    // Done after the rig is set up and before the run, because the checks below read the records
    // as the work of this run alone.
    rig.clear_records();
    // 2 is the status for usage errors, apart from 1 for a fatal fault, so a script can tell a
    // mistyped line from a failed run.
    EXPECT_EQ(rig.run(case_.words), 2);
    // The whole stream is compared, so a second message or a missing hint fails as well. For "-x"
    // with the simulator the text is "earom-sim: unknown option '-x'", a line break, "Try
    // 'earom-sim --help' for more information." and a line break.
    EXPECT_EQ(rig.files.standard_error,
              rig.program_name + ": " + case_.line + "\nTry '" + rig.program_name + " --help' for more information.\n");
    // Standard output can be a pipe or a file that takes the data of an operation, so the fault
    // must not appear there.
    EXPECT_EQ(rig.files.standard_output, "");
    // The trace records port accesses, so an empty one shows that the fault was found before
    // anything was done to the hardware.
    EXPECT_TRUE(rig.port.trace.empty());
    // The transcript is where the interactive screens appear, as the last test of this file uses
    // it. Empty means that the menu was not entered before the refusal.
    EXPECT_EQ(rig.keyboard.transcript, "");
}

// Messages are written out in full, so a changed wording in the parser needs the same change here.
// A known option is named by its long form even when typed short: "-r" without a file is reported
// as '--read'. An unknown one is shown as typed, and in "-bx" only the letter at fault. Limits are
// tried on both sides: 60 letters are shown whole and 61 are cut. For --offset the highest value
// is FFFFFFFF - 7FF = FFFFF800, so FFFFF801 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCommandLines,
    ::testing::Values(
        Refused{{"--bogus"}, SIM, "unknown option '--bogus'"},
        Refused{{"--bogus=1"}, SIM, "unknown option '--bogus'"},
        Refused{{"-x"}, SIM, "unknown option '-x'"},
        Refused{{"-bx"}, SIM, "unknown option '-x'"},
        Refused{{"-odd-name.hex"}, SIM, "unknown option '-o'"},
        Refused{{"--f"}, SIM, "option '--f' is ambiguous: --fill, --force, --format"},
        Refused{{"--ver"}, SIM, "option '--ver' is ambiguous: --verify, --version"},
        Refused{{"--fo=1"}, REAL, "option '--fo' is ambiguous: --force, --format"},
        Refused{{"--p=x"}, SIM, "option '--p' is ambiguous: --pc-port, --port"},
        Refused{{"--read"}, SIM, "option '--read' needs an argument (FILE)"},
        Refused{{"-r"}, SIM, "option '--read' needs an argument (FILE)"},
        Refused{{"--write"}, SIM, "option '--write' needs an argument (FILE)"},
        Refused{{"-v"}, SIM, "option '--verify' needs an argument (FILE)"},
        Refused{{"-f"}, SIM, "option '--fill' needs an argument (XX)"},
        Refused{{"--read="}, SIM, "option '--read' needs a file name (or - )"},
        Refused{{"--fill=1FF"}, SIM, "option '--fill' needs a hexadecimal byte 00 to FF, not '1FF'"},
        Refused{{"--fill=G"}, SIM, "option '--fill' needs a hexadecimal byte 00 to FF, not 'G'"},
        Refused{{"--fill="}, SIM, "option '--fill' needs a hexadecimal byte 00 to FF, not ''"},
        Refused{{"--fill=a\nb"}, SIM, "option '--fill' needs a hexadecimal byte 00 to FF, not 'a\\x0Ab'"},
        Refused{{"--\x1b[2J"}, SIM, "unknown option '--\\x1B[2J'"},
        // A word is shown with its blanks, with DEL and control bytes by value, cut after 60 characters.
        Refused{{"-w", "a.hex", "a b\x7F\x1F"}, SIM, "an operation takes no FILE operand: 'a b\\x7F\\x1F' is left over"},
        Refused{{"-w", "a.hex", std::string(60, 'n')}, SIM,
                "an operation takes no FILE operand: '" + std::string(60, 'n') + "' is left over"},
        Refused{{"-w", "a.hex", std::string(61, 'n')}, SIM,
                "an operation takes no FILE operand: '" + std::string(60, 'n') + "...' is left over"},
        Refused{{"--fill=-1"}, SIM, "option '--fill' needs a hexadecimal byte 00 to FF, not '-1'"},
        Refused{{"--fill=0100"}, SIM, "option '--fill' needs a hexadecimal byte 00 to FF, not '0100'"},
        Refused{{"--fill=0x"}, SIM, "option '--fill' needs a hexadecimal byte 00 to FF, not '0x'"},
        Refused{{"--fill=00x5"}, SIM, "option '--fill' needs a hexadecimal byte 00 to FF, not '00x5'"},
        Refused{{"--set=0=0x0x5"}, SIM, "option '--set' needs hexadecimal bytes 00 to FF after '=', not '0x0x5'"},
        Refused{{"--force=yes"}, SIM, "option '--force' takes no argument"},
        Refused{{"--quiet=1"}, SIM, "option '--quiet' takes no argument"},
        Refused{{"-r", "a", "-w", "b"}, SIM, "at most one operation per run: '--read' and '--write' given"},
        Refused{{"-b", "-f", "00"}, SIM, "at most one operation per run: '--blank-check' and '--fill' given"},
        Refused{{"-b", "--self-test"}, SIM, "at most one operation per run: '--blank-check' and '--self-test' given"},
        Refused{{"-b", "-b"}, SIM, "option '--blank-check' given twice"},
        Refused{{"-w", "a.hex", "b.hex"}, SIM, "an operation takes no FILE operand: 'b.hex' is left over"},
        Refused{{"b.hex", "-b"}, SIM, "an operation takes no FILE operand: 'b.hex' is left over"},
        Refused{{"--chip=x.img"}, REAL, "option '--chip' is for earom-sim only (the simulated chip)"},
        Refused{{"--pc-port=original"}, REAL, "option '--pc-port' is for earom-sim only (the simulated PC's port)"},
        Refused{{"--pc-port=spp"}, SIM, "option '--pc-port' needs bidirectional or original, not 'spp'"},
        Refused{{"--chip"}, SIM, "option '--chip' needs an argument (IMAGE)"},
        Refused{{"--port=/dev/parport0"}, SIM, "option '--port' is for earom only (the real printer port)"},
        Refused{{"-p", "0x37A"}, REAL,
                "option '--port' needs a device such as /dev/parport0 or an I/O base such as 0x378 (a multiple of 4 "
                "from 0x100 to 0xfffc), not '0x37A'"},
        Refused{{"--port=0xfc"}, REAL,
                "option '--port' needs a device such as /dev/parport0 or an I/O base such as 0x378 (a multiple of 4 "
                "from 0x100 to 0xfffc), not '0xfc'"},
        Refused{{"--port=10000"}, REAL,
                "option '--port' needs a device such as /dev/parport0 or an I/O base such as 0x378 (a multiple of 4 "
                "from 0x100 to 0xfffc), not '10000'"},
        Refused{{"--port=parport"}, REAL,
                "option '--port' needs a device such as /dev/parport0 or an I/O base such as 0x378 (a multiple of 4 "
                "from 0x100 to 0xfffc), not 'parport'"},
        Refused{{"--port=parport0x"}, REAL,
                "option '--port' needs a device such as /dev/parport0 or an I/O base such as 0x378 (a multiple of 4 "
                "from 0x100 to 0xfffc), not 'parport0x'"},
        Refused{{"--port=lp0"}, REAL,
                "option '--port' needs a device such as /dev/parport0 or an I/O base such as 0x378 (a multiple of 4 "
                "from 0x100 to 0xfffc), not 'lp0'"},
        Refused{{"--format=hex"}, SIM, "option '--format' needs ihex, srec or bin, not 'hex'"},
        Refused{{"--offset=0xZZ"}, SIM,
                "option '--offset' needs a hexadecimal address from 0 to FFFFF800 (such as F800), not '0xZZ'"},
        Refused{{"--offset=123456789"}, SIM,
                "option '--offset' needs a hexadecimal address from 0 to FFFFF800 (such as F800), not '123456789'"},
        // Hexadecimal, but the chip's last cell would lie past 32 bits.
        Refused{{"--offset=FFFFFC00"}, SIM,
                "option '--offset' needs a hexadecimal address from 0 to FFFFF800 (such as F800), not 'FFFFFC00'"},
        Refused{{"-w", "a.hex", "--offset=FFFFF801"}, SIM,
                "option '--offset' needs a hexadecimal address from 0 to FFFFF800 (such as F800), not 'FFFFF801'"},
        Refused{{"--trace="}, SIM, "option '--trace' needs a file name"},
        Refused{{"--chip=", "-b"}, SIM, "option '--chip' needs a file name"},
        Refused{{"--config="}, SIM, "option '--config' needs a file name"},
        Refused{{"--config=a", "--no-config"}, REAL, "option '--no-config' cannot go with --config"},
        Refused{{"--set=7FE=1,2,3"}, SIM, "option '--set' writes past the chip: 3 bytes from '7FE' go beyond the last "
                                         "cell, 7FF"},
        Refused{{"--set=800=1"}, SIM, "option '--set' needs a hexadecimal cell address from 0 to 7FF before '=', not '800'"},
        Refused{{"--set=10=1,100"}, SIM, "option '--set' needs hexadecimal bytes 00 to FF after '=', not '100'"},
        Refused{{"--set=10=1,"}, SIM, "option '--set' needs hexadecimal bytes 00 to FF after '=', not ''"},
        Refused{{"--set=10"}, SIM, "option '--set' needs ADDR=XX[,XX...] (such as 1F0=00,3A), not '10'"},
        Refused{{"-n", "-v", "a.hex"}, SIM, "--dry-run does not apply to --verify"},
        Refused{{"--offset=F800", "--set=0=1"}, SIM, "--offset does not apply to --set"},
        // An option that does not apply to the run: the first such, by its long name.
        Refused{{"--offset=F800", "prog.ihx"}, SIM, "--offset does not apply to the burn of FILE"},
        Refused{{"-F", "srec", "counter.s19"}, SIM, "--format does not apply to the burn of FILE"},
        Refused{{"a.hex", "-q"}, SIM, "--quiet does not apply to the burn of FILE"},
        Refused{{"-u", "--read", "x.hex"}, SIM, "--only-changed does not apply to --read"},
        Refused{{"--force", "--write", "a.hex"}, SIM, "--force does not apply to --write"},
        Refused{{"--offset=F800", "--fill=00"}, SIM, "--offset does not apply to --fill"},
        Refused{{"-F", "srec", "--fill=00"}, SIM, "--format does not apply to --fill"},
        Refused{{"-u", "-v", "a.hex"}, SIM, "--only-changed does not apply to --verify"},
        Refused{{"-F", "bin", "-b"}, SIM, "--format does not apply to --blank-check"},
        Refused{{"-q", "--self-test"}, REAL, "--quiet does not apply to --self-test"},
        Refused{{"--offset=0", "--self-test"}, SIM, "--offset does not apply to --self-test"},
        Refused{{"--force"}, SIM, "--force does not apply without an operation"},
        Refused{{"-u"}, SIM, "--only-changed does not apply without an operation"},
        Refused{{"-q"}, REAL, "--quiet does not apply without an operation"},
        Refused{{"--offset=F800"}, SIM, "--offset does not apply without an operation"},
        Refused{{"--trace=t", "-u", "--force", "-r", "x"}, SIM, "--only-changed does not apply to --read"},
        // Every option given twice, whatever its value.
        Refused{{"--log=a", "-b", "--log=b"}, SIM, "option '--log' given twice"},
        Refused{{"--repeat", "-b", "--repeat"}, SIM, "option '--repeat' given twice"},
        Refused{{"--trace=a", "-b", "--trace=a"}, SIM, "option '--trace' given twice"},
        Refused{{"-F", "bin", "-r", "x", "-F", "srec"}, SIM, "option '--format' given twice"},
        Refused{{"--offset=0", "-w", "x", "--offset=F800"}, SIM, "option '--offset' given twice"},
        Refused{{"-qq", "-b"}, SIM, "option '--quiet' given twice"},
        Refused{{"--pc-port=original", "--pc-port=original"}, SIM, "option '--pc-port' given twice"},
        Refused{{"-f", "00", "--fill=FF"}, SIM, "option '--fill' given twice"},
        Refused{{"--version", "-V"}, SIM, "option '--version' given twice"},
        // Several programmers at once, and one chip after another.
        Refused{{"--chip=a.img", "--chip=b.img"}, SIM,
                "--chip given several times applies only to an operation (such as --write)"},
        Refused{{"-p", "0x378", "--port=/dev/parport0", "x.hex"}, REAL,
                "--port given several times applies only to an operation (such as --write)"},
        Refused{{"--chip=a.img", "-b", "--chip=a.img"}, SIM, "--chip names a.img twice"},
        // The first fault is the one named: the run's files are not looked at after it.
        Refused{{"--trace=t", "--log=t", "-b", "--bogus"}, SIM, "unknown option '--bogus'"},
        Refused{{"-p", "0x378", "-b", "-p", "378"}, REAL, "option '--port' names '378' twice: one programmer a port"},
        Refused{{"--chip=a", "--chip=b", "-r", "x"}, SIM,
                "--chip given several times does not apply to --read: read one chip at a time"},
        Refused{{"--chip=a", "--chip=b", "--trace=t", "-b"}, SIM,
                "--trace does not apply to several programmers: trace one at a time"},
        Refused{{"--repeat", "--trace=t", "-b"}, SIM, "--trace does not apply with --repeat: trace one chip at a time"},
        Refused{{"--repeat", "-r", "x"}, SIM, "--repeat does not apply to --read"},
        Refused{{"--repeat", "--self-test"}, REAL, "--repeat does not apply to --self-test"},
        Refused{{"--repeat"}, SIM, "--repeat does not apply without an operation"},
        Refused{{"--repeat=1", "-b"}, SIM, "option '--repeat' takes no argument"},
        Refused{{"--log=l", "--self-test"}, SIM, "--log does not apply to --self-test"},
        Refused{{"--log=l", "x.hex"}, SIM, "--log does not apply to the burn of FILE"},
        Refused{{"--log=", "-b"}, SIM, "option '--log' needs a file name"},
        Refused{{"--re=x"}, SIM, "option '--re' is ambiguous: --read, --reads, --repeat"},
        Refused{{"--chip-fault=unplugged", "--chip=a", "--chip=b", "-b"}, SIM,
                "--chip-fault given before any --chip, with several: give it after the --chip it is for"},
        Refused{{"--repeat", "--checksum=a.hex"}, SIM, "--repeat does not apply to --checksum=FILE"},
        Refused{{"--stability=1"}, SIM, "option '--stability' needs a number of reads from 2 to 10000, not '1'"},
        Refused{{"--stability=10001"}, SIM, "option '--stability' needs a number of reads from 2 to 10000, not '10001'"},
        Refused{{"--stability=0x40"}, REAL, "option '--stability' needs a number of reads from 2 to 10000, not '0x40'"},
        Refused{{"--stability="}, SIM, "option '--stability' needs a number of reads from 2 to 10000, not ''"},
        Refused{{"--stability", "64"}, SIM, "an operation takes no FILE operand: '64' is left over"},
        Refused{{"--stability", "--dump"}, SIM, "at most one operation per run: '--stability' and '--dump' given"},
        Refused{{"--checksum", "--checksum=a"}, SIM, "option '--checksum' given twice"},
        Refused{{"--checksum="}, SIM, "option '--checksum' needs a file name (or - )"},
        Refused{{"-F", "bin", "--checksum"}, SIM, "--format does not apply to --checksum"},
        Refused{{"-u", "--stability"}, SIM, "--only-changed does not apply to --stability"},
        Refused{{"--offset=F800", "--dump"}, REAL, "--offset does not apply to --dump"},
        Refused{{"--trace=t", "--checksum=a.hex"}, SIM, "--trace does not apply to --checksum=FILE"},
        Refused{{"--checksum=a.hex", "-q"}, REAL, "--quiet does not apply to --checksum=FILE"},
        Refused{{"--chip=c.img", "--checksum=a.hex"}, SIM, "--chip does not apply to --checksum=FILE"},
        Refused{{"--chip-fault=unplugged", "--checksum=a.hex"}, SIM, "--chip-fault does not apply to --checksum=FILE"},
        Refused{{"--dump=x"}, SIM, "option '--dump' takes no argument"},
        Refused{{"--chip-fault=stuck:1:1:1"}, REAL, "option '--chip-fault' is for earom-sim only (the simulated chip)"},
        Refused{{"--seed=3"}, REAL, "option '--seed' is for earom-sim only (the simulated chip)"},
        Refused{{"--chip-fault="}, SIM, "option '--chip-fault' needs a fault such as stuck:1A3:1:0 or flaky:1A3:1 (see man earom)"},
        Refused{{"--seed=-1"}, SIM, "option '--seed' needs a number from 0 to 4294967295, not '-1'"},
        Refused{{"--seed=4294967296"}, SIM, "option '--seed' needs a number from 0 to 4294967295, not '4294967296'"},
        Refused{{"--seed=1", "--seed=1"}, SIM, "option '--seed' given twice"},
        Refused{{"--seed="}, SIM, "option '--seed' needs a number from 0 to 4294967295, not ''"},
        // Past ten digits a number is refused before it could wrap: 2^64 + 1.
        Refused{{"--seed=18446744073709551617"}, SIM,
                "option '--seed' needs a number from 0 to 4294967295, not '18446744073709551617'"},
        Refused{{"--ch"}, SIM, "option '--ch' is ambiguous: --checksum, --chip, --chip-fault"},
        // A usage error wins over help.
        Refused{{"--help", "--bogus"}, SIM, "unknown option '--bogus'"}));

// Run for both programs, because they share most of the help but differ in the options for the
// chip and the port. The option texts are listed by hand: an option new to the help is looked for
// only once it has been added to a list here.
TEST(CommandLine, HelpFitsEightyColumnsAndNamesEveryOptionOfItsProgram) {
    // The rig is made anew for each program, so the help of the first cannot satisfy a search
    // meant for the second.
    for (const Executable executable : {SIM, REAL}) {
        fakes::ProgramRig rig;
        rig.executable = executable;
        rig.program_name = executable == REAL ? "earom" : "earom-sim";
        rig.clear_records();
        EXPECT_EQ(rig.run({"--help"}), 0);
        const std::string& help = rig.files.standard_output;
        // rfind with position 0 can match only at the very start, which makes it a test for a
        // prefix: it gives 0 if the help begins with this line and npos otherwise.
        EXPECT_EQ(help.rfind("Usage: " + rig.program_name + " [OPTION]... [FILE]\n", 0), 0u);
        size_t start = 0;
        // Walks the text line by line: start is the first character of a line, end its line break,
        // so end - start is the length without the break. The next line begins one past the break,
        // and an empty line simply has length 0.
        for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
            // 79 and not 80, which leaves the last column free, since some terminals wrap as soon
            // as it is filled. The line itself is printed on failure, as its number would say
            // little.
            EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        }
        // Long forms together with the name of their argument, so that a help text that keeps the
        // option but loses FILE or XX is caught.
        for (const char* option : {"--read=FILE", "--write=FILE", "--verify=FILE", "--blank-check", "--fill=XX",
                                   "--force", "--only-changed", "--quiet", "--help", "--version", "--format=FORMAT",
                                   "--offset=ADDR", "--self-test", "--trace=FILE"}) {
            EXPECT_NE(help.find(option), std::string::npos) << option;
        }
        // The same options by their letter, with the long name beside it, so that a letter listed
        // next to the wrong option fails. The last entry is the explanation of the word that ends
        // the options.
        for (const char* option : {"-r, --read", "-w, --write", "-v, --verify", "-b, --blank-check", "-f, --fill",
                                   "-u, --only-changed", "-F, --format", "-q, --quiet", "-h, --help", "-V, --version",
                                   " -- ends options"}) {
            EXPECT_NE(help.find(option), std::string::npos) << option;
        }
        // Comparing two truth values checks both directions in one line: the text must be present
        // for the simulator and absent for the real program. The port line below is the same with
        // the roles exchanged.
        EXPECT_EQ(help.find("--chip=IMAGE") != std::string::npos, executable == SIM);
        EXPECT_EQ(help.find("--pc-port=KIND") != std::string::npos, executable == SIM);
        EXPECT_EQ(help.find("-p, --port=PORT") != std::string::npos, executable == REAL);
        // Each exit status with its meaning, in one paragraph wrapped to the screen.
        const size_t statuses = help.find("Exit status: ");
        // Must be an ASSERT: substr() with npos as its start would throw. It ends the whole test,
        // so the second program is then not looked at either.
        ASSERT_NE(statuses, std::string::npos);
        // The paragraph ends at the first full stop before a line break. The + 1 keeps the stop:
        // with the start at 100 and the stop at 300 the length is 201. Were no such stop found,
        // npos + 1 would wrap to 0 and the length become huge, which substr() cuts to the rest of
        // the text.
        std::string paragraph = help.substr(statuses, help.find(".\n", statuses) + 1 - statuses);
        // Line breaks become blanks because a phrase may be wrapped at any of its blanks. The
        // searches below would otherwise depend on where the lines happen to break.
        for (char& c : paragraph) c = c == '\n' ? ' ' : c;
        // Only the beginning is fixed here, up to the opening bracket, and the next check fixes
        // the end. What stands between them can change without touching this test.
        EXPECT_EQ(paragraph.rfind("Exit status: 0 done, 1 a fatal fault, 2 usage, 3 the chip differs (", 0), 0u) << paragraph;
        // The searched text ends in the full stop, so it needs the stop that was kept when the
        // paragraph was cut out.
        EXPECT_NE(paragraph.find(", 255 the break key, 143 SIGTERM, 129 SIGHUP."), std::string::npos) << paragraph;
        // Asking for help must work without a programmer attached, so no port access may be
        // recorded.
        EXPECT_TRUE(rig.port.trace.empty());
        EXPECT_EQ(rig.files.standard_error, "");
    }
}

// The plural fields chips and ports hold what was given, in order, while the singular chip and
// port repeat the first entry for code that handles one programmer. The test builds its arrays by
// hand to mix the two spellings of an option, and passes the count as a number that has to be
// changed along with the array.
TEST(CommandLine, SeveralChipsOrPortsAreKeptInTheirOrderAndTheFirstIsTheRunsProgrammer) {
    const char* sim[] = {"earom-sim", "--chip=a.img", "-w", "x.hex", "--chip", "b.img", "--repeat", "--log=l"};
    const CommandLine chips = parse_command_line(8, sim, SIM);
    // An ASSERT because the fields below mean nothing if the line was refused. The usage error is
    // printed to say why.
    ASSERT_EQ(asked_of(chips), op(Operation::write)) << chips.usage_error.text();
    EXPECT_EQ(chips.chips, (std::vector<std::string>{"a.img", "b.img"}));
    // "a.img" comes first on the line, so it is the run's own chip; the later "b.img" must not
    // replace it.
    EXPECT_EQ(chips.chip, "a.img");
    EXPECT_TRUE(chips.repeat);
    EXPECT_EQ(chips.log, "l");
    // No word on this line asks for this setting by name: the parser derives it from the rest of
    // the line.
    EXPECT_TRUE(chips.settings.learn_every_cell);
    // Two chips and --repeat are both present here, so this alone does not tell which one makes a
    // bench. The line with two ports below has no --repeat and is a bench as well.
    EXPECT_TRUE(runs_a_bench(chips));

    // One port is named by its device and the other by its I/O base, and one by the short option
    // and the other by the long, to show that they land in the same list.
    const char* real[] = {"earom", "-p", "/dev/parport1", "--port=0xd010", "-b"};
    const CommandLine ports = parse_command_line(5, real, REAL);
    ASSERT_EQ(asked_of(ports), op(Operation::blank_check)) << ports.usage_error.text();
    // Guards the index in the next line: with fewer than two entries ports[1] would read past the
    // end.
    ASSERT_EQ(ports.ports.size(), 2u);
    EXPECT_EQ(ports.ports[1].io_base, 0xD010);
    EXPECT_EQ(ports.port.device, "/dev/parport1");
    // The words are kept as typed beside the parsed ports, "0xd010" and not the number D010h. A
    // message can then quote what the user wrote, as the refused row with 0x378 and 378 does: it
    // compares equal bases but shows the word '378'.
    EXPECT_EQ(ports.port_words, (std::vector<std::string>{"/dev/parport1", "0xd010"}));
    EXPECT_TRUE(runs_a_bench(ports));

    // A fault belongs to the --chip given before it. Two faults follow the third chip and none
    // follows the second, so that neither counting faults nor counting chips alone could give the
    // right answer.
    const char* faults[] = {"earom-sim", "--chip=a", "--chip-fault=unplugged", "--chip=b", "--chip=c",
                            "--chip-fault=slow:20", "--chip-fault=unpowered", "--stability", "--repeat"};
    const CommandLine owned = parse_command_line(9, faults, SIM);
    ASSERT_EQ(asked_of(owned), op(Operation::stability)) << owned.usage_error.text();
    // One entry for each --chip-fault, holding the index of its chip: "unplugged" comes after a,
    // index 0, and "slow:20" and "unpowered" after c, index 2. Chip b, index 1, does not appear.
    EXPECT_EQ(owned.chip_fault_chips, (std::vector<int>{0, 2, 2}));

    const char* one[] = {"earom-sim", "--chip=a.img", "-b", "--log=l"};
    // The counterexample: a single chip with an operation and a log is an ordinary run. --log by
    // itself makes no bench.
    EXPECT_FALSE(runs_a_bench(parse_command_line(4, one, SIM)));
}

// Where each option applies, written out by hand: every option that selects
// no operation, given with the menu, the burn of FILE and each operation.
TEST(CommandLine, EachOptionAppliesToTheRunsItsPropertiesName) {
    // The words that ask for each run.
    const std::map<std::string, std::vector<std::string>> runs = {
        {"menu", {}},
        {"burn", {"a.hex"}},
        {"read", {"-r", "x"}},
        {"write", {"-w", "x"}},
        {"verify", {"-v", "x"}},
        {"blank-check", {"-b"}},
        {"fill", {"-f", "00"}},
        {"self-test", {"--self-test"}},
        {"set", {"--set=0=0"}},
        {"stability", {"--stability"}},
        {"checksum", {"--checksum"}},
        {"checksum=FILE", {"--checksum=x"}},
        {"dump", {"--dump"}},
        {"compare", {"--compare", "a", "b"}},
        {"identify", {"--identify"}},
        {"identify=FILE", {"--identify=x"}},
        {"line-test", {"--line-test"}},
        {"cell-test", {"--cell-test"}},
        {"undo", {"--undo"}},
        {"history", {"--history"}},
    };
    // Guards the map above against a new operation. The option text loses its two dashes and must
    // then be a key: "--checksum=FILE" becomes "checksum=FILE". Without this an operation added to
    // the table would go untested without notice. The menu and the burn are no operations, so they
    // are not asked for here.
    for (const batch::OperationRow& row : batch::operation_table()) {
        const std::string option = app::option_of(row.operation).substr(2);
        EXPECT_EQ(runs.count(option), 1u) << "give the words of --" << option << " here";
    }
    // The runs that reach the programmer, shared by the options about the chip, the port and the
    // trace. Names are parted by blanks, so a literal that is continued must end in one and an
    // addition such as " history" must begin with one.
    const std::string on_the_port =
        "menu burn read write verify blank-check fill self-test set stability checksum dump identify line-test cell-test "
        "undo";
    const struct {
        // A list of words, since some options have their argument as a separate word and --merge
        // is tried together with --reads.
        std::vector<std::string> option;
        // An option known to one program only must be tried with that one. With the other it would
        // be refused for that reason, and the check of the message below would fail.
        Executable executable;
        std::string applies;  // the runs, by the names above
    } cases[] = {
        {{"-n"}, SIM, "write fill set cell-test undo"},
        {{"--yes"}, REAL, "cell-test"},
        {{"--force"}, SIM, "read undo"},
        {{"-u"}, REAL, "write fill set"},
        {{"--no-journal"}, SIM, "write fill set line-test cell-test"},
        {{"-F", "bin"}, SIM, "read write verify checksum=FILE compare identify=FILE"},
        {{"--offset=F800"}, REAL, "read write verify checksum=FILE compare identify=FILE"},
        {{"--chip=c.img"}, SIM, on_the_port + " history"},
        {{"--pc-port=original"}, SIM, on_the_port},
        {{"--chip-fault=unplugged"}, SIM, on_the_port},
        {{"--seed=3"}, SIM, on_the_port},
        {{"-p", "0x378"}, REAL, on_the_port + " history"},
        {{"--trace=t"}, SIM, on_the_port},
        {{"--repeat"}, SIM, "write verify blank-check fill set stability checksum dump identify"},
        {{"--log=l"}, REAL, "read write verify blank-check fill set stability checksum dump identify undo"},
        {{"-q"}, SIM, "read write verify blank-check fill set stability checksum dump identify cell-test undo"},
        {{"--reads=3"}, SIM, "read checksum dump identify"},
        {{"--reads=3", "--merge=and"}, REAL, "read checksum dump identify"},
        {{"--manifest"}, SIM, "read"},
        {{"--label=cab3"}, REAL, "read write verify blank-check fill set stability checksum dump identify undo"},
        {{"--config=e.conf"}, SIM, on_the_port + " checksum=FILE compare identify=FILE history"},
        {{"--no-config"}, REAL, on_the_port + " checksum=FILE compare identify=FILE history"},
    };
    // Crosses the 22 entries with the 20 runs, so 440 lines are parsed. A run missing from an
    // entry's list is a claim too: there the option must be refused.
    for (const auto& c : cases) {
        // A set of whole names and not a search in the string, because "checksum" is also the
        // beginning of "checksum=FILE" and would be found there by mistake.
        std::set<std::string> applies;
        std::istringstream names(c.applies);
        for (std::string name; names >> name;) applies.insert(name);
        for (const auto& [run, words] : runs) {
            // The option comes first and the words of the run after it. The line is a fresh copy,
            // so words added for one run do not remain for the next.
            std::vector<std::string> line = c.option;
            line.insert(line.end(), words.begin(), words.end());
            const CommandLine parsed = parse(c.executable, line);
            const bool refused = parsed.action == Action::usage_error;
            // Holds in both directions. "-u" lists "write fill set": with "fill" the count is 1
            // and the line must be accepted, with "read" it is 0 and the line must be refused.
            EXPECT_EQ(!refused, applies.count(run) == 1) << c.option[0] << " with " << run << ": " << parsed.usage_error.text();
            if (refused) {
                // A refusal counts only if it is the right one. A mistake in the words above, such
                // as a bad argument, is also a usage error and would otherwise pass for an option
                // that does not fit.
                EXPECT_NE(parsed.usage_error.text().find(" does not apply "), std::string::npos) << parsed.usage_error.text();
            }
        }
    }
}

// Checks the two tables against each other, since an operation is described in one and selected by
// a row of the other. An entry added to only one of them is noticed here.
TEST(CommandLine, EveryOperationHasItsRowAndExactlyOneOptionSelectingIt) {
    for (const batch::OperationRow& operation : batch::operation_table()) {
        SCOPED_TRACE(operation.name);
        // Compares addresses: the lookup must return the very row of the table, not an equal copy.
        // It also fails if two rows carry the same operation, because the lookup can return only
        // one of them.
        EXPECT_EQ(&batch::operation_row(operation.operation), &operation);
        // A row without a function to run could be selected on the command line but not carried
        // out.
        EXPECT_NE(operation.run, nullptr);
        int selecting = 0;
        for (const app::OptionRow& row : app::option_table()) {
            // One option can select two operations, one when given bare and another with an
            // argument, as --checksum does, so both fields are compared. The || makes a row count
            // once at most, and the truth value is added as 0 or 1.
            selecting += row.selects == operation.operation || row.selects_with_argument == operation.operation;
        }
        // 0 would be an operation that no option can reach, and 2 one with competing options, for
        // which a message could not tell which name to show.
        EXPECT_EQ(selecting, 1);
        // Checked after the count because the lookup has a definite answer only when exactly one
        // row selects the operation. The next line accepts either field, as the count does.
        const app::OptionRow& row = app::row_selecting(operation.operation);
        EXPECT_TRUE(row.selects == operation.operation || row.selects_with_argument == operation.operation);
    }
}

TEST(CommandLine, VersionNamesTheProgramAndTheProjectVersion) {
    // The rig is left as it comes, which is the simulator under the name earom-sim. The expected
    // text below relies on that.
    fakes::ProgramRig rig;
    rig.clear_records();
    EXPECT_EQ(rig.run({"--version"}), 0);
    // EAROM_VERSION must be a string literal: it is joined with its neighbours at compile time.
    // The comparison is of the whole output, so the version stands on a single line with nothing
    // after it.
    EXPECT_EQ(rig.files.standard_output, "earom-sim " EAROM_VERSION "\n");
    EXPECT_TRUE(rig.port.trace.empty());
}

TEST(CommandLine, HelpOnAnOutputThatFailsIsAFatalFault) {
    fakes::ProgramRig rig;
    // Makes the writes to standard output fail while standard error still works, so the message
    // about the failure has somewhere to go.
    rig.files.standard_output_error = 28;  // ENOSPC
    // Not 0: help that was lost must not be reported as done. Not 2 either, since the command line
    // itself was in order.
    EXPECT_EQ(rig.run({"--help"}), 1);
    // Only the beginning of the message is searched for. After the colon comes the reason, whose
    // wording is left open here.
    EXPECT_NE(rig.files.standard_error.find("earom-sim: cannot write to standard output: "), std::string::npos);
}

TEST(CommandLine, TheProgramIsNamedByTheLastPartOfItsFirstWordOrAsEarom) {
    const struct {
        // Pointers and not strings, because a null first word and an empty array are among the
        // cases. Both are possible for a process started by another program and not by a shell.
        std::vector<const char*> argv;
        const char* name;
    } cases[] = {
        {{"/usr/local/bin/earom-sim"}, "earom-sim"},
        {{"earom"}, "earom"},
        {{""}, "earom"},
        {{nullptr}, "earom"},
        {{}, "earom"},
    };
    for (const auto& c : cases) {
        // The simulator is passed in every case, yet the last three expect "earom". The fallback
        // is thus a fixed name and does not follow the executable. In the last case the count is
        // 0, so the parser may not read even the first entry.
        const CommandLine line = app::parse_command_line(int(c.argv.size()), c.argv.data(), Executable::earom_sim);
        // The count is printed on failure and not the first word, which can be null or absent.
        EXPECT_EQ(line.program_name, c.name) << c.argv.size();
    }
}

// The calls depend on their order: each refused line is followed by a good one that would suffer
// from leftovers. Run alone or in another order, the good lines would prove nothing.
TEST(CommandLine, ParsingTwiceInOneProcessStartsAfresh) {
    // getopt keeps state between calls: a cluster cut short by an error must
    // not leak into the next command line.
    EXPECT_EQ(parse(SIM, {"-bx"}).action, Action::usage_error);
    // A cluster again, straight after one that was broken off at its second letter. It must be
    // read from its own first letter, or -q or -b would be missed.
    EXPECT_TRUE(asked_of(parse(SIM, {"-qb"})) == op(Operation::blank_check));
    // Here the refusal comes from an operand that stands before the option, so the parser has gone
    // through the whole line. The next call must start again at its first word.
    EXPECT_EQ(parse(SIM, {"a", "-b"}).action, Action::usage_error);
    const CommandLine line = parse(SIM, {"-r", "x"});
    // If the position of the earlier line were kept, -r at the start of this one would be skipped
    // and no operation would be found.
    EXPECT_EQ(asked_of(line), op(Operation::read));
    EXPECT_EQ(line.arguments.file, "x");
}

// Without the "--" the name would be read as a cluster of short options and refused with status 2,
// as the row for "-odd-name.hex" shows. Here it is taken as the FILE to burn.
TEST(CommandLine, TheOperandBurnsWithTheOldFaceAndADashNameAfterTheEndOfOptions) {
    fakes::ProgramRig rig;
    // Status 1 and not 2: the command line was accepted and the fault arose in the run.
    EXPECT_EQ(rig.run({"--", "-no-such-file.hex"}), 1);
    // Shows that the operand led into the interactive program, whose opening text goes to the
    // screen that the keyboard's transcript records.
    EXPECT_NE(rig.keyboard.transcript.find("Initializing 8255"), std::string::npos);
    // In contrast to the usage errors, this fault leaves standard error empty.
    EXPECT_EQ(rig.files.standard_error, "");
}

}  // namespace
