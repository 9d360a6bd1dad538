/*
 * Holds the table of the programs' options, from which the command line is taken and the help, the
 * manual's options and the completion are made. Each row ties an option's name and texts to the
 * operation it selects or the runs it fits, and most rows to a handler that puts the argument into
 * the CommandLine. A handler returns an empty string when it took the argument, otherwise the
 * fault's words. The functions after the table answer questions about a row or a run; they join
 * this table with the batch layer's operation rows, so which option fits which run follows from
 * properties, not from a second list.
 */
#include "app/option_table.h"

#include <cstdlib>

#include "app/option_values.h"
#include "batch/cell_test.h"
#include "batch/stability_check.h"
#include "seam/program_names.h"
#include "seam/quoted_word.h"

namespace app {
namespace {

// ---- the handlers: each takes its option's argument into the command line ----

std::string set(bool& flag) {
    // Serves the rows whose option is a plain switch: their lambdas pass the flag in and hand the
    // empty string back as the handler's result. A flag can only be turned on here, so the same
    // switch given again changes nothing. Most of these flags lie in line.settings, but no_journal
    // and repeat lie in the CommandLine itself; a new switch has to name the right one of the two.
    flag = true;
    return "";
}

// Serves --read, --write, --verify and --compare directly, and --checksum and --identify through
// take_checksum, all into the one field arguments.file. Whether the file is read or written is not
// known here; that follows from the operation the row selects. For --compare this is file A alone,
// as B is named after it on the command line. A second call replaces the first name.
std::string take_file(CommandLine& line, const char* argument) {
    // Only an empty word is refused; a lone - passes like any other name and gets its meaning
    // later. The argument is read without a test for null, so a row whose argument is optional
    // must deal with null before it comes here, as take_checksum does.
    if (*argument == '\0') return "needs a file name (or - )";
    line.arguments.file = argument;
    return "";
}

// parse_fill_byte both checks the word and stores the byte, and its fault text is passed on
// unchanged, the pattern of the other handlers here that only call a parser. By the manual the
// word is hexadecimal with or without 0x and leading zeros do no harm, so 5A, 0x5A and 005A all
// fill the chip with the same byte.
std::string take_fill(CommandLine& line, const char* argument) {
    return parse_fill_byte(argument, line.arguments.fill_value);
}

// The format from the command line has a field of its own, apart from settings.default_format,
// because the two differ in weight. An explicit --format=bin holds against the extension of a name
// such as x.hex, while a default of ihex has to give way to the extension of backup.bin. Were both
// kept in one field, nothing could tell later which of the two rules to apply.
std::string take_format(CommandLine& line, const char* argument) {
    return parse_format(argument, line.settings.format);
}

// A default format never overrides a name's extension: a .bin backup restores.
std::string take_default_format(CommandLine& line, const char* argument) {
    // The format row is the only one that gives a .take_default beside its .take. Both handlers
    // call parse_format, so a settings file and the command line accept the same words; the field
    // they fill is the whole difference.
    return parse_format(argument, line.settings.default_format);
}

// The offset is the file's address of cell 0, so a cell's file address is the offset plus the
// cell. With --offset=F800, cell 101 stands at F901 in the file and the last cell, 7FF, at FFFF;
// an address in the file below F800 or above FFFF is past the chip.
std::string take_offset(CommandLine& line, const char* argument) { return parse_offset(argument, line.settings.offset); }

// Each --chip adds its image to line.chips in the order given. That order is used before the whole
// line is read: take_chip_fault ties a fault to the image added last so far, so the handlers have
// to be called in the order of the command line.
std::string take_chip(CommandLine& line, const char* argument) {
    // One image named twice, under any names, is refused with the run's files (app/run_files.h).
    if (*argument == '\0') return "needs a file name";
    // line.chip keeps the first image, line.chips all of them with the first included. The test
    // has to come before the image is added below, since afterwards the list is not empty and
    // line.chip would stay unset. With --chip=a.bin --chip=b.bin, line.chip is a.bin and
    // line.chips holds a.bin and b.bin.
    if (line.chips.empty()) line.chip = argument;
    line.chips.emplace_back(argument);
    return "";
}

// The words are the two the row offers for completion, bidirectional and original. A further kind
// of port would have to be added in parse_pc_port and also in the row's help, its manual text and
// its completion_words, which all spell the words out again.
std::string take_pc_port(CommandLine& line, const char* argument) {
    return parse_pc_port(argument, line.original_pc_port);
}

// Reads the word into a request of its own and touches the command line only once both checks have
// passed, so a refused --port leaves the line as it was. After that three fields move together:
// ports and port_words each get one entry at the same index, and port holds the first request.
std::string take_port(CommandLine& line, const char* argument) {
    platform::PortRequest request;
    // An empty fault means that request now holds a whole port. Returning here on any other keeps
    // a request that was only partly read out of the comparison below and out of the list.
    if (std::string fault = parse_port(argument, request); !fault.empty()) return fault;
    // Compares the requests and not the words, so two spellings that are read as the same device
    // and I/O base count as one programmer given twice. Both fields have to agree: with the device
    // alone, 0x378 and 0x278 would look alike, as neither names a device. The loop runs before the
    // new request joins the list, as it would otherwise find itself.
    for (const platform::PortRequest& given : line.ports) {
        if (given.device == request.device && given.io_base == request.io_base) {
            return "names " + quoted_word(argument) + " twice: one programmer a port";
        }
    }
    // As with the images in take_chip, the single field gets the first port and must be set while
    // the list is still empty. A run on one programmer can then use line.port, while a bench of
    // several goes through line.ports.
    if (line.ports.empty()) line.port = request;
    line.ports.push_back(request);
    // Keeps the word as the user wrote it next to the request made from it. By the manual the
    // log's programmer field is the --port that was given, and a request need not tell whether
    // that was parport1 or /dev/parport1. The index must stay that of line.ports.
    line.port_words.emplace_back(argument);
    return "";
}

// One word gives both the start and the values, so parse_cells fills two fields in one call. From
// 1A3=5A,5B the address is 1A3 and the values are 5A and 5B, meant for the cells 1A3 and 1A4. By
// the manual each of the values must land within the chip, so 7FF=00 is the last cell's patch and
// 7FF=00,01 is refused.
std::string take_set(CommandLine& line, const char* argument) {
    return parse_cells(argument, line.arguments.set_address, line.arguments.set_values);
}

// --config and --no-config exclude each other, and each of the two handlers tests the mark the
// other one leaves. Both tests are needed, since a handler sees only what came before it on the
// line: whichever option comes second is the one refused.
std::string take_config(CommandLine& line, const char* argument) {
    // Refusing an empty name also keeps the test in take_no_config true. It takes an empty
    // config_file as the sign that no --config was given, so an empty name stored here would hide
    // the conflict from it.
    if (*argument == '\0') return "needs a file name";
    if (line.no_config) return "cannot go with --no-config";
    line.config_file = argument;
    return "";
}

// The parameter has no name because the option takes no argument; it is there for the signature
// that .take calls. This switch does not go through set() in a lambda, as the others do, because
// it has a conflict to look for before the flag goes on.
std::string take_no_config(CommandLine& line, const char*) {
    // An empty config_file stands for no --config so far, which take_config keeps true by refusing
    // empty names. The fault is returned before the flag is set, so the line does not end up with
    // both options in force.
    if (!line.config_file.empty()) return "cannot go with --config";
    line.no_config = true;
    return "";
}

// Only stores the name; no file is opened or emptied while the options are being taken, so a fault
// in a later option is found with the trace file still untouched by this handler. A - passes as a
// name and stands for standard error by the row's help.
std::string take_trace(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a file name";
    line.trace = argument;
    return "";
}

// Does two things: it keeps the log's name, and it changes what the run reads from the chip. A log
// set by other means than this handler would have to set learn_every_cell as well to give the same
// lines.
std::string take_log(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a file name";
    line.log = argument;
    // The log's chip_sha1 covers all 2048 cells, but a write or a verify of a file that gives
    // fewer cells has no need of the rest. This setting has them read after the operation. For a
    // file of 48 cells that is 2000 more reads at 5 ms each, about 10 seconds, which is why it is
    // turned on by the log and not for each run.
    line.settings.learn_every_cell = true;
    return "";
}

// Sets the count in both forms, so the stability check finds a number whether or not one was
// given. The row's help and manual write the default out as 64 and the range as 2 to 10000; a
// change of DEFAULT_STABILITY_READS or of the parser's limits has to be carried into those texts
// by hand.
std::string take_stability(CommandLine& line, const char* argument) {
    // Null means that --stability stood alone, which is no fault for an optional argument. The
    // test has to come first, because the parser below is meant for a word. The same sign is used
    // by the other rows with an optional argument, --checksum, --identify and --undo.
    if (argument == nullptr) {
        line.arguments.stability_reads = batch::DEFAULT_STABILITY_READS;
        return "";
    }
    return parse_stability_reads(argument, line.arguments.stability_reads);
}

// Keeps two facts: the rule itself, and that a rule was asked for at all. The second goes into the
// CommandLine and not into the settings, since it is about how the line was written and not about
// how the run works.
std::string take_merge(CommandLine& line, const char* argument) {
    // The rule alone cannot show that --merge was given, because --merge=majority stores the same
    // value as the default. The manual makes --merge without --reads a usage error, and telling
    // that case from a plain run takes this flag. It is set before the word is parsed, so it is on
    // even when the word is then refused.
    line.merge_given = true;
    return parse_merge_rule(argument, line.settings.merge);
}

// Takes any text that is not empty, with no limit on its length or its characters here. The label
// is a key as well as a name: --identify looks in the log for the last read with the same label,
// so a chip labelled cab3 has to be given as cab3 again to be compared with its earlier read.
std::string take_label(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a text that names the chip, such as cab3";
    line.settings.label = argument;
    return "";
}

// --checksum[=FILE], --identify[=FILE]: the file where one is given.
std::string take_checksum(CommandLine& line, const char* argument) {
    // Without a file the handler stores nothing, and the row's .selects (checksum or identify)
    // names an operation on the chip. With one, .selects_with_argument (checksum_file or
    // identify_file) applies, which leaves the port untouched. The choice between the two is made
    // from the row, not here; this handler only supplies the name. An empty word is not the bare
    // form: it goes on to take_file and is refused there.
    if (argument == nullptr) return "";
    return take_file(line, argument);
}

// Fills two lists side by side: chip_faults has the fault's text and chip_fault_chips, at the same
// index, the chip it belongs to. Each accepted --chip-fault adds one entry to both, so a change
// that adds to one list alone would shift the later faults to the wrong chips.
std::string take_chip_fault(CommandLine& line, const char* argument) {
    if (*argument == '\0') return "needs a fault such as stuck:1A3:1:0 or flaky:1A3:1 (see man earom)";
    // The text is stored as it was given. Whether it is a known fault, and whether it contradicts
    // another one for the same chip, is not decided in this handler; it only refuses an empty
    // word.
    line.chip_faults.emplace_back(argument);
    // The fault goes to the last --chip before it on the line, by its index in line.chips. With
    // --chip=a.bin --chip-fault=stuck:1A3:1:0 --chip=b.bin --chip-fault=slow:20 the entries are 0
    // and 1. A fault given before any --chip gets -1. The size is cast to int before 1 is taken
    // away, because an unsigned 0 less 1 would wrap round to a huge number instead.
    line.chip_fault_chips.push_back(static_cast<int>(line.chips.size()) - 1);
    return "";
}

// The seed belongs to the simulated chip's flaky bits: with the same seed and the same faults a
// run reads the same values again. By the row's texts it is a decimal from 0 to 4294967295 and is
// 1 when the option is not given, so even a run without --seed repeats.
std::string take_seed(CommandLine& line, const char* argument) { return parse_seed(argument, line.seed); }

// Chooses which journaled run is put back, and nothing more; the journal is not opened here. A
// number that is well formed but names no run in the journal therefore passes this handler.
std::string take_undo(CommandLine& line, const char* argument) {
    // A bare --undo leaves undo_run at the value it starts with, and that value has to stand for
    // the newest run that is not undone yet. Any new code that sets undo_run for another purpose
    // would change what the bare form does.
    if (argument == nullptr) return "";
    // The number is read into a local first, so a word that is no run number leaves undo_run as it
    // was. With --undo=7, undo_run becomes 7, the run as --history numbers it.
    int run = 0;
    if (std::string fault = parse_run_number(argument, run); !fault.empty()) return fault;
    line.arguments.undo_run = run;
    return "";
}

// ---- the runs an option applies to, from the operations' properties ----

using batch::OperationFile;
using batch::OperationRow;

// A Fit has two answers, which fits() reads: the first value is for a run without an operation
// (the menu or the burn of FILE), the function is for a run of an operation, judged by its row.
// Here both say yes, for --config and --no-config, since where the settings come from matters to a
// run of either kind.
constexpr Fit ANY_RUN{true, [](const OperationRow&) { return true; }};
// The runs that write cells to leave them so (not a test that puts them back,
// not an undo).
constexpr Fit WRITING{false, [](const OperationRow& row) {
    // writes_cells lets in the runs that burn, and the other two conditions take some of them out
    // again. A test that puts the cells back, such as the cell test, needs its own writes whether
    // or not a cell already holds the value. An undo already reads each cell and writes only where
    // it differs, so --only-changed would add nothing to it.
    return row.writes_cells && !row.puts_cells_back && !row.needs_journal;
}};
// The runs that journal the cells they write, but for an undo, which cannot go without.
constexpr Fit JOURNALED{false, [](const OperationRow& row) { return row.writes_cells && !row.needs_journal; }};
// For --force. Two quite different operations share the property: a read, which may then replace
// an existing file, and an undo, which may then put back a cell that was changed since its run. An
// operation newly given may_force also needs words of its own in the row's help and manual, which
// describe these two cases by name and have no {fits} to fill in.
constexpr Fit FORCED{false, [](const OperationRow& row) { return row.may_force; }};
// The runs on a programmer: the operator's face, those that reach the port,
// and those on its journal.
constexpr Fit ON_A_PROGRAMMER{true, [](const OperationRow& row) { return row.reaches_port || row.needs_journal; }};
// For --dry-run. The row's help and manual hold {fits} where the operations are named, so giving
// an operation may_dry_run changes both what is accepted and what the texts say. The committed
// manual page and completion then have to be made anew.
constexpr Fit DRY_RUN{false, [](const OperationRow& row) { return row.may_dry_run; }};
// For --yes. An operation asks before it starts exactly when its row says how its cost is stated,
// so there is no separate flag that could disagree with it: a null states_its_cost means that
// there is no question, and --yes has nothing to answer.
constexpr Fit ASKS{false, [](const OperationRow& row) { return row.states_its_cost != nullptr; }};
// For --manifest, which writes FILE.json beside the file that the chip is read into. An operation
// whose file is the source of the cells, as in a write or a verify, has another value of
// OperationFile and does not fit.
constexpr Fit READ_TARGET{false, [](const OperationRow& row) { return row.file == OperationFile::read_target; }};
// The runs that read or write a load file: its format and its offset.
constexpr Fit LOAD_FILE{false, [](const OperationRow& row) { return row.file != OperationFile::none; }};
// For --quiet. The first value is false, so the option does not fit the menu or the burn of FILE,
// although the menu's fill shows a progress line of its own. The manual's {fits} names the
// operations from this same property.
constexpr Fit PROGRESS{false, [](const OperationRow& row) { return row.shows_progress; }};
// For --repeat, which asks for the next chip after each one. The row's help uses {misfits} and so
// names the operations left out, which is shorter when nearly all of them fit; an operation
// without may_repeat turns up in that list.
constexpr Fit REPEATED{false, [](const OperationRow& row) { return row.may_repeat; }};
// Serves both --log and --label. A label is of use where a log line or a manifest can carry it, so
// the two options are accepted for the same operations, and a new logged operation gets both at
// once.
constexpr Fit LOGGED{false, [](const OperationRow& row) { return row.is_logged; }};
// Serves both --reads and --merge, since a merge rule only has meaning for an operation that reads
// the whole chip into one image. That --merge also needs --reads on the same line is not something
// a Fit can tell; the flag merge_given is kept for that.
constexpr Fit WHOLE_READS{false, [](const OperationRow& row) { return row.reads_whole_chip; }};

using batch::Operation;

// --cell-test's help gives its time in whole minutes.
static_assert((batch::cell_test_floor_us() / 1'000'000 + 30) / 60 == 12, "--cell-test's help says about 12 minutes");

// In --help's order.
constexpr OptionRow ROWS[] = {
    {.name = "read", .letter = 'r', .argument = Argument::required, .argument_name = "FILE",
     .help = "read all 2048 cells into FILE and end", .selects = Operation::read,
     .manual = R"man(
Reads all 2048 cells into
.IR file :
Intel hex (16-byte data records, CR LF line ends, an end record);
S-records (an S0 header, 16-byte S1 records, an S9 end) when the name ends in
.BR .s19 ,
.BR .srec ,
.B .mot
or
.BR .sx ,
S2 records (an S8 end) for
.BR .s28 ,
S3 records (an S7 end) for
.BR .s37 ;
a raw image of 2048 bytes when it ends in
.BR .bin ,
.BR .rom ,
.B .img
or
.BR .raw ;
or what
.B \-\-format
says.
A raw image is not written to a terminal
(\(dqa raw image is not written to a terminal; redirect standard output, or give \-F ihex\(dq, status 1,
before the chip is read).
The last line is
.RI \(dqread\~2048\~cells\~into\~ file \(dq.
The file is written under a temporary name in the same folder,
flushed to disk and renamed into place only when complete:
a fault, the break key, SIGTERM or SIGHUP never leave a partial file under its name
(the temporary file is removed).
An existing
.I file
is refused (status 1, the file untouched) unless
.B \-\-force
is given, and so is a symbolic link to a file that does not exist
(with
.BR \-\-force ,
that file is created).
)man",
     .completion = Completion::file_names,
     .take = take_file},
    {.name = "write", .letter = 'w', .argument = Argument::required, .argument_name = "FILE",
     .help = "burn FILE without any prompt and end", .selects = Operation::write,
     .manual = R"man(
Burns
.IR file .
The whole file is read and checked first:
a fault in it, an address past the chip, or two records giving one address different values
write nothing (status 1).
Every byte is then written and read back;
a byte that reads back otherwise ends the run at once with
.RI \(dq earom ": cell 0x123 reads back 0x12, wrote 0x34\(dq"
(status 1).
The last line:
.RI \(dqwrote " N " "bytes from " file ", every byte read back\(dq" ;
with
.B \-\-only\-changed
and every cell already right,
.RI \(dqall " N " "bytes already held their value; nothing written\(dq" .
A file that gives no cell (only an end record) is refused as
\(dqno data record\(dq, by a verify too.
)man",
     .completion = Completion::file_names,
     .take = take_file},
    {.name = "verify", .letter = 'v', .argument = Argument::required, .argument_name = "FILE",
     .help = "compare the chip with FILE and end", .selects = Operation::verify,
     .manual = R"man(
Reads only the cells that
.I file
gives and compares them:
one line
.RI \(dq ADDR :\~chip\~ CC ,\~file\~ FF \(dq
for each byte that differs, in address order
.RI ( ADDR
three hexadecimal digits, the values two; with
.B \-\-offset
the line ends with the file's address,
as in \(dq101: chip 00, file 01 (file address F901)\(dq), then
.RI \(dq N \~of\~ M \~bytes\~differ\(dq
(status 3) or
.RI \(dqall\~ M \~bytes\~match\(dq
(status 0).
After differences a last line gives the direction of each wrong bit,
.RI \(dqbits:\~ X \~read\~1\~where\~the\~file\~has\~0,\~ Y \~read\~0\~where\~the\~file\~has\~1\(dq.
On an EAROM an erased cell reads FFh and a write pulls bits to 0, so a 1 where the file has 0
is most often a cell that lost its charge with age or with rewrites, or a byte that was never written;
a 0 where the file has 1 a cell that was not erased before the burn.
)man",
     .completion = Completion::file_names,
     .take = take_file},
    {.name = "blank-check", .letter = 'b', .help = "check that every cell holds FF and end",
     .selects = Operation::blank_check,
     .manual = R"man(
Checks that every cell holds FFh:
.B \(dqblank: all 2048 cells hold FF\(dq
(status 0) or
.RI "\(dqnot blank: " N " cells differ from FF, the first at 0x" ADDR \(dq
(status 3).
)man"},
    {.name = "fill", .letter = 'f', .argument = Argument::required, .argument_name = "XX",
     .help = "fill every cell with the hexadecimal byte XX and end", .selects = Operation::fill,
     .manual = R"man(
Fills every cell with the hexadecimal byte
.I xx
(00 to FF, with or without 0x; leading zeros are allowed, as for
.BR \-\-set :
005A is 5A), each read back:
.RI \(dqfilled\~2048\~cells\~with\~ xx \(dq.
A full fill takes about 33 seconds.
)man",
     .take = take_fill},
    {.name = "self-test", .help = "check the port and the cable (writes no cell) and end",
     .selects = Operation::self_test,
     .manual = R"man(
Checks the printer port, the cable and the 8255 without writing any cell:
one line per check on standard output, each fault found on standard error;
status 0 when every check passed, 1 otherwise.
See
.BR "The self-test" .
)man"},
    {.name = "line-test",
     .help = "check the lines between the 8255 and the chip's socket\n(at most 57 writes, each cell put back) and end",
     .selects = Operation::line_test,
     .manual = R"man(
Checks the eleven address lines and the eight data lines between the 8255 and the chip's socket,
which the self-test cannot see (an output port of the 8255 reads back its own latch),
in about a second.
First come the self-test's checks, which write no cell:
a fault of the cable ends the run there with all their lines (status 1);
otherwise only their last line is shown.
Then it reads 24 cells (0, each single address line set, 7FF and 7FF with each single line clear),
writes the walking ones and FF through cell 0 for the data lines,
and writes distinct bytes only into those of the 24 whose values cannot already tell the
address lines apart (at most 24 writes; none where each cell holds a byte of its own).
A line that does not reach the socket is named with the 8255 pin to follow to the socket:
.RS
.nf
address lines A0-A10: each reaches the socket
A7 does not reach the socket (stuck at 0 or 1, or open): cells 080-0FF answer as 000-07F; check 8255 PB7 (pin 25) to the socket
A3 and A4 are shorted: cells 008 and 010 answer as 000; check 8255 PB3 (pin 21) and PB4 (pin 22) to the socket
data lines D0-D7: each reaches the socket
D2 reads 0 whatever is written: check 8255 PA2 (pin 2) to the socket
D2 reads 1 whatever is written (stuck at 1, or open): check 8255 PA2 (pin 2) to the socket
D1 and D2 are shorted: each reads 0 unless both are written 1; check 8255 PA1 (pin 3) and PA2 (pin 2) to the socket
put back 24 cells, every byte read back
.fi
.RE
An address line stuck at 0, stuck at 1 and open look alike from the PC:
in each case two addresses reach one cell, and which of the two cells the chip uses leaves no trace in a read.
With a data line at fault no address line is checked by writes
(the bytes written would not be told apart),
and the last line names the cells that may not hold again what they held:
every read of them went through that line.
A probed cell that does not hold what is written is named as the cell's own fault
(\fB\-\-cell\-test\fP names its class).
Every cell the test changed is put back with the value read before it, and read back,
also after the break key, SIGTERM or SIGHUP (which then end the run with their status).
Status 0 when every line reaches the socket,
3 when a line or a probed cell is at fault,
1 for a fault of the cable or a cell that could not be put back.
)man"},
    {.name = "cell-test",
     .help = "test every cell with March C- and 4 data backgrounds,\nname each faulty cell's class (20 writes a cell, about\n"
             "12 minutes, the chip put back) and end",
     .selects = Operation::cell_test,
     .manual = R"man(
Tests every cell with March C\-
.RB ( "\[u21D5](w0); \(ua(r0,w1); \(ua(r1,w0); \(da(r0,w1); \(da(r1,w0); \[u21D5](r0)" ,
ten operations a cell)
four times, with the data backgrounds 00/FF, 55/AA, 33/CC and 0F/F0 that a byte-wide chip needs
(every pair of bits of a byte once written alike and once apart).
Before the first write it states its cost,
from the pauses' floor of the cell routines
(the read of every cell before, the test, and every cell written back),
and asks on the terminal:
.RS
.nf
writes every cell 20 times (40960 writes, about 11 min 38 s); the chip is put back afterwards. Go on? [y/N]
.fi
.RE
Only
.B y
or
.B yes
goes on; any other answer ends the run with status 1, nothing written.
Without a terminal (\fB/dev/tty\fP) it is a usage error (status 2) unless
.B \-\-yes
is given;
.B \-\-dry\-run
states the cost and writes nothing.
Every cell is read first; at the end every cell that does not hold its old value is written back and read back,
also after the break key, SIGTERM or SIGHUP, which stop the test (their status then ends the run;
a second break ends the putting back too).
Each faulty cell is named with its class, one line a bit, in address order:
.RS
.nf
1A3 bit 1: stuck at 0
0A0 bit 3: cannot rise
5C0 bit 6: cannot fall
3F0 bit 2: coupled to 3F1 bit 2
200 and 600: one cell
.fi
.RE
A bit that cannot rise from a cell that held it at 0 before the test reads as stuck at 0
(and one that cannot fall from 1 as stuck at 1): no read tells them apart.
The aggressor of a coupled bit
(a write that changes its bit inverts the victim's)
is found after the test by writing the cells on the side the reads point to,
nearest first, one write a cell (a line says how many were needed).
Then
.RI \(dq N "\~of\~2048\~cells\~faulty\(dq"
(status 3) or
.B \(dqall 2048 cells pass March C- with 4 backgrounds\(dq
(status 0), and the put-back's line,
.B \(dqput back 2048 cells, every byte read back\(dq
or the cells that could not be put back
(a bit that cannot rise stays 0).
)man"},
    {.name = "set", .argument = Argument::required, .argument_name = "ADDR=XX[,XX...]",
     .help = "write the hexadecimal bytes XX from the cell ADDR on\nand end", .selects = Operation::set,
     .manual = R"man(
Writes the hexadecimal bytes
.I xx
into the cells from
.I addr
on (0 to 7FF; every byte within the chip), each read back,
for a patch of a few bytes without a file
(a high-score table, a serial number):
.RI \(dqset " N " "cells from 0x" ADDR ", every byte read back\(dq" ;
with
.B \-\-only\-changed
and every cell already right,
.RI \(dqall " N " "cells already held their value; nothing written\(dq" .
An address or a value out of range is a usage error (status 2).
A count of one is said in the singular throughout
(\(dq1 cell\(dq, \(dqthe 1 byte matches\(dq).
)man",
     .take = take_set},
    {.name = "dry-run", .letter = 'n',
     .help = "with {fits}: say what would be written and how long it would take; write nothing", .fits = DRY_RUN,
     .manual = R"man(
With
{fits}:
checks the file (or the values) as the operation would,
reads the chip only where
.B \-\-only\-changed
needs it, never pulses a write, and says what the operation would write and about how long
it would take, from the pauses' floor of a cell
(a write and its read-back 16 ms, a read 5 ms; with the journal, a read of each cell to be written first):
.RI \(dqwould\~write\~ N \~bytes\~from\~ file ;\~about\~5.4\~s\~with\~the\~journal,\~4.1\~s\~without\(dq ,
with
.B \-u
.RI \(dqwould\~write\~ N \~bytes\~from\~ file ,\~ M \~already\~hold\~their\~value;\~about\~1.3\~s\(dq .
Status 0, or the file's fault and 1.
Without
.B \-u
it does not touch the port at all, but for
.BR \-\-undo ,
which reads the cells of the run it would undo.
)man",
     .take = [](CommandLine& l, const char*) { return set(l.settings.dry_run); }},
    {.name = "yes", .letter = 'y', .help = "with {fits}: go on without asking (for a script)", .fits = ASKS,
     .manual = R"man(
With
{fits}:
goes on without stating the cost and asking for a yes on the terminal,
as a script must.
)man",
     .take = [](CommandLine& l, const char*) { return set(l.settings.yes); }},
    {.name = "stability", .argument = Argument::optional, .argument_name = "N",
     .help = "read every cell N times (2 to 10000, default 64), write\nnothing, name each cell and bit that changed, and end",
     .selects = Operation::stability,
     .manual = R"man(
Reads every cell
.I n
times (2 to 10000; 64 without
.IR n ;
the
.B =
is needed) and writes nothing: no write pulse, only addresses and the read enable.
Each cell is held on the chip as the examine screen holds it
(four register writes), read in a burst of read cycles (which cost no pause),
and given back to mode 80h;
the reads come in two passes over the chip, the first half (rounded up), then the rest,
so a bit that flickers from read to read and a cell that changes between the passes both show;
each pass has its progress line
.RB ( "stability 1" ", then " "stability 2" ,
each over the 2048 cells).
A whole chip takes twice 2048 times 5 ms of pauses, about 20.5 seconds,
and each read cycle adds its six port accesses (some microseconds on a real port, so
.B \-\-stability=10000
takes minutes).
For each cell that did not read the same every time, in address order:
.RI \(dq ADDR :\~read\~ VV \~ n \~times,\~ VV \~ m \~times;\~unstable\~bits\~ B , B \(dq,
as
.B \(dq1A3: read 5A 61 times, 58 3 times; unstable bits 1\(dq
(the values by count, highest first, ties by the lower value;
at most four, then
.BR .\|.\|. ;
the bits, 0 to 7, in which the values differ; \(dq1 time\(dq for a single read), then
.RI \(dq N \~of\~2048\~cells\~unstable\~over\~ R \~reads\~each\(dq
(status 3) or
.RI \(dqall\~2048\~cells\~read\~the\~same\~ R \~times\~each\(dq
(status 0).
)man",
     .take = take_stability},
    {.name = "checksum", .argument = Argument::optional, .argument_name = "FILE",
     .help = "print the chip's sum16, CRC-32 and SHA-1 and end; with\nFILE, those of FILE's image (the port untouched)",
     .selects = Operation::checksum, .selects_with_argument = Operation::checksum_file,
     .manual = R"man(
Reads the chip and prints
.RI \(dqchip:\~sum16\~ XXXX ,\~crc32\~ XXXXXXXX ,\~sha1\~ X .\|.\|.\(dq
in lower-case hexadecimal:
the sum of the 2048 bytes modulo 65536 (the sum on many labels and in programmer manuals),
the CRC-32 of zlib and PKZIP, and the SHA-1 (as ROM-set listings give them);
the last two equal what
.B crc32
and
.B sha1sum
say of a raw backup of the chip.
With
.IR file ,
prints the same for the image
.I file
gives, after
.B \-\-format
and
.BR \-\-offset ,
the cells it does not give counted as FFh, as
.RI \(dq file :\~sum16\~.\|.\|.\(dq,
without touching the port at all: it works on a machine with no programmer.
)man",
     .take = take_checksum},
    {.name = "dump", .help = "show the 2048 cells as hexdump -C shows a file and end", .selects = Operation::dump,
     .manual = R"man(
Reads the chip and shows its 2048 cells exactly as
.B hexdump \-C
shows a 2048-byte file (the offset, 16 bytes in two groups of eight,
the printable characters between bars, a run of equal lines as one
.BR * ,
the final offset 00000800), so
.B diff <(earom \-\-dump) <(hexdump \-C backup.bin)
compares a chip with a raw backup.
)man"},
    {.name = "compare", .argument = Argument::required, .argument_name = "A",
     .help = "compare the images of the files A and B cell by cell\n(the port untouched), say what the differences suggest,\nand end",
     .selects = Operation::compare,
     .manual = R"man(
Compares the image of the file
.I a
with that of the file
.I b
named after it
.RB ( "earom \-\-compare backup.hex copy.bin" ),
cell by cell, without touching the port.
Each is read as a load file is: by
.BR \-\-format ,
else its extension, else its content;
.B \-\-offset
applies to both; a cell a file does not give counts as FFh.
For each cell that differs, in address order,
.RI \(dq ADDR :\~A\~ VV ,\~B\~ VV \(dq
(with the file address after
.BR \-\-offset ),
then
.RI \(dq N \~of\~2048\~cells\~differ\(dq
and
.RI \(dqbits:\~ X \~are\~1\~in\~A\~where\~B\~has\~0,\~ Y \~are\~0\~in\~A\~where\~B\~has\~1\(dq,
status 3; or
.B \(dqall 2048 cells match\(dq
and status 0.
Where one pattern explains every difference, one more line says what it suggests;
the first of these that fits, each looked for in B, then in A:
.RS
.TP
.B address line
B's cells with an address line at 1 repeat those with it at 0 (or the other way),
A's do not, and every difference lies in the half that repeats:
.RB \(dq "A10 may not have reached the chip when B was read" \(dq;
.TP
.B data line
one bit holds one level in every cell of B but not of A, and it is the only bit that differs:
.RB \(dq "D3 may be stuck in B's read" \(dq;
.TP
.B lost charge
every differing bit is 0 in A and 1 in B (an erased cell reads FFh):
.RB \(dq "B lost charge or was not fully written" \(dq;
.TP
.B another image
more than half the cells differ:
.RB \(dq "another image, not a worn copy" \(dq.
.RE
)man",
     .completion = Completion::file_names,
     .take = take_file},
    {.name = "identify", .argument = Argument::optional, .argument_name = "FILE",
     .help = "find the chip's image among the known images and end;\nwith FILE, FILE's image (the port untouched)",
     .selects = Operation::identify, .selects_with_argument = Operation::identify_file,
     .manual = R"man(
Reads the chip (as
.B \-\-checksum
does, with
.B \-\-reads
too) and looks for its image among the known images:
every image file in
.I $XDG_DATA_HOME/earom/known/
.RI ( ~/.local/share/earom/known/
where XDG_DATA_HOME is not set) and in
.IR /usr/share/earom/known/ ,
recognised by its extension as
.B \-\-read
writes them, read at offset 0, named by its file name without the extension;
and every line
.RI \(dq SHA1 \~\~ NAME \(dq
(as
.B sha1sum
prints them, or
.B sha1sum \-\-tag
as
.RI \(dqSHA1\~( NAME )\~=\~ SHA1 \(dq)
of any
.I *.sha1
file there, so that people can share lists; the SHA-1 is that of the 2048 cells, which is
.BR sha1sum 's
of a raw image.
A known file that cannot be read, or is no image, is passed over with a line on standard error.
With
.IR file ,
the image of
.I file
(after
.B \-\-format
and
.BR \-\-offset )
instead of the chip, without touching the port; its lines begin with its name instead of
.BR chip .
The lines:
.RI \(dqchip:\~is\~ NAME \~( FILE )\(dq
for each known image that holds the very same cells (status 0);
else, where at most 16 cells differ from one image file,
a line for each such cell as
.B \-\-compare
gives them, then
.RB \(dq "chip: 3 cells from defaults-cab3 (bits: 3 read 1 where it has 0)" \(dq
and the line of the pattern that explains them, if one does (see
.BR \-\-compare ,
the known image as A); else
.RI \(dqchip:\~none\~of\~ N \~known\~images\(dq;
status 3 for both.
With
.B \-\-log
and
.BR \-\-label ,
a last line compares the chip with the last read of the same label that the log holds:
.RB \(dq "since the read of 2026-12-20 03:10 (label cab3): 0 cells changed" \(dq
(time in UTC; the cells counted against the file that read wrote, while it still holds what was read).
)man",
     .completion = Completion::file_names,
     .take = take_checksum},
    {.name = "reads", .argument = Argument::required, .argument_name = "K",
     .help = "with {fits}: read the whole chip K times (2 to 100), vote each bit, say where the reads differ",
     .fits = WHOLE_READS,
     .manual = R"man(
With
{fits}:
reads the whole chip
.I k
times (2 to 100) one after another (each read with a progress line of its own over the 2048 cells,
numbered:
.RB \(dq "read 2" \(dq,
.RB \(dq "checksum 2" \(dq)
and makes one image of the reads:
each bit of each cell the value most of the reads gave it (or, with
.BR \-\-merge ,
their AND or OR).
Before the image is used (a file written, a checksum printed),
.RI \(dqall\~ K \~reads\~agree\(dq
(status 0), or a line for each cell that did not read the same every time, in the form of
.BR \-\-stability 's
.RB ( "\(dq1A3: read 5A 2 times, 58 1 time; unstable bits 1\(dq" ,
the values by count, the first read's first among equals), then
.RI \(dq N \~of\~2048\~cells\~differ\~between\~ K \~reads;\~ FILE \~holds\~each\~cell's\~majority\(dq
(or AND, or OR), status 3, the image still written.
A bit that an even count of reads gives 0 and 1 equally often keeps the first read's value, and its cell says so:
.RB \(dq "1A3: read 5A 2 times, 58 2 times; no majority, x.hex holds 5A (the first read's); read again with an odd \-\-reads" \(dq.
With
.B \-\-dump
and
.B \-\-read=\-
these lines go to standard error as notes
.RB ( "earom: note: all 5 reads agree" ),
standard output carrying the image.
The break key, SIGTERM and a fault leave no file, as a single read does.
)man",
     .take = [](CommandLine& l, const char* a) { return parse_whole_reads(a, l.settings.reads); }},
    {.name = "merge", .argument = Argument::required, .argument_name = "RULE",
     .help = "with --reads: majority (the default), and or or", .fits = WHOLE_READS,
     .manual = R"man(
How
.B \-\-reads
makes one value of a cell's reads:
.B majority
(each bit as most reads gave it; the default),
.B and
(a bit is 1 only where every read gave 1: for a chip whose weak bits are known to rise)
or
.B or
(1 where any read gave 1: for weak bits that fall).
Without
.B \-\-reads
it is a usage error.
)man",
     .completion = Completion::words, .completion_words = "majority and or",
     .take = take_merge},
    {.name = "manifest", .help = "with {fits}: FILE.json beside FILE: its checksums, the\nreads' verdict, each unstable cell",
     .fits = READ_TARGET,
     .manual = R"man(
With
{fits}
of a file:
writes beside
.I file
its manifest
.IR file.json ,
as
.I file
is written (a temporary file flushed to disk and renamed into place, after
.IR file ;
an existing one refused without
.BR \-\-force ).
One JSON object; its fields, in this order:
.RS
.TP
.BR program ", " version ", " time ", " programmer ", " label
as the log has them
.RB ( label
from
.BR \-\-label ,
null without it);
.TP
.BR reads ", " merge
.B \-\-reads
(1 without it) and the rule:
.BR majority ,
.B and
or
.BR or ;
.TP
.BR file ", " format ", " file_sha1
.IR file 's
name without its folder, its format
.RB ( ihex ,
.B srec
or
.BR bin )
and the SHA-1 of its bytes;
.TP
.BR sum16 ", " crc32 ", " sha1
those of the 2048 cells, as
.B \-\-checksum
prints them;
.TP
.B verdict
.B stable
where every read agreed,
.B unstable
where they did not;
.TP
.B unstable_cells
for each cell that did not read the same every time, in address order:
.B address
(hexadecimal),
.B values
(each value read with its
.BR count ,
in the order first read),
.B bits
(the bits that changed),
.B held
(the value
.I file
holds) and
.B no_majority_bits
(the bits an even count of reads left without a majority).
.RE
)man",
     .take = [](CommandLine& l, const char*) { return set(l.settings.manifest); }},
    {.name = "label", .argument = Argument::required, .argument_name = "TEXT",
     .help = "name the chip in the manifest and the log", .fits = LOGGED,
     .manual = R"man(
With
{fits}:
names the chip
.RB ( cab3 )
in the log's
.B label
field and the manifest's, so that
.B \-\-identify
can find its last read in the log.
)man",
     .take = take_label},
    {.name = "undo", .argument = Argument::optional, .argument_name = "RUN",
     .help = "put back the cells that the last journaled run (or run\nRUN of --history) wrote, and end",
     .selects = Operation::undo,
     .manual = R"man(
Takes the newest run in the programmer's journal that is not undone yet
(with
.IR run ,
that run as
.B \-\-history
numbers it; the
.B =
is needed)
and gives each of its cells that still holds what the run wrote the value it held before,
each read back, as
.B \-\-only\-changed
writes (one read, and a write only where the cell differs):
.RI \(dqundid\~ OPERATION \~of\~ DATE\~TIME :\~put\~back\~ N \~cells,\~every\~byte\~read\~back\(dq.
A cell that holds neither its old value nor the one the run wrote was changed since
(by another program, the menu, a chip swapped):
.RI \(dq 1A3 \~holds\~ 12 ,\~neither\~the\~old\~ 5A \~nor\~the\~written\~ 00 ;\~left\~as\~it\~is\~(\-\-force\~puts\~back\~ 5A )\(dq
on standard output, the cell left as it is, and status 3;
.B \-\-force
puts it back as well.
The undo is journaled like any write, so a second
.B \-\-undo
puts back what the first one changed;
an undo that was cut short, or that left cells as they were, is finished by the next
.BR \-\-undo .
With
.BR \-\-dry\-run ,
reads the run's cells and says what it would put back, writing nothing.
With no run left to undo:
.RI \(dq earom :\~no\~run\~to\~undo\~on\~ /dev/parport0 \(dq,
status 1.
A journal that fails its checks is refused whole, nothing undone:
.RI \(dq JOURNAL :\~record\~ N \~is\~damaged;\~nothing\~undone\(dq,
status 1.
See
.BR "THE JOURNAL" .
)man",
     .take = take_undo},
    {.name = "history", .help = "list the journaled runs of the programmer and end", .selects = Operation::history,
     .manual = R"man(
Lists the runs in the programmer's journal, newest first, one line each:
the run's number (for
.BR \-\-undo=RUN ),
its local date and time, its operation as its command line named it,
the cells it writes,
.B complete
or
.RI \(dqcut\~short\~after\~ K \(dq,
and
.B undone
where an undo put it back.
Reaches no port.
)man"},
    {.name = "force", .help = "let --read replace an existing FILE, and --undo put\nback cells changed since the run",
     .fits = FORCED,
     .manual = R"man(
Lets
.B \-\-read
replace an existing regular file, and
.B \-\-undo
put back the old value of a cell that something else changed since the run it undoes.
)man",
     .take = [](CommandLine& l, const char*) { return set(l.settings.force); }},
    {.name = "only-changed", .letter = 'u', .help = "with {fits}: write only the cells\nthat differ",
     .fits = WRITING, .settings_default = true,
     .manual = R"man(
With
{fits}:
reads each cell first and writes only those that differ
(fewer write cycles on a chip that mostly holds the file already);
the last line then also says how many cells already held their value.
)man",
     .take = [](CommandLine& l, const char*) { return set(l.settings.only_changed); }},
    {.name = "no-journal", .help = "with {fits}: keep no journal of the old cells", .fits = JOURNALED,
     .settings_default = true,
     .manual = R"man(
With
{fits}:
writes without reading and journaling the old value of each cell first,
so the run cannot be undone and saves one read (5 ms) a cell;
also a settings default.
See
.BR "THE JOURNAL" .
)man",
     .take = [](CommandLine& l, const char*) { return set(l.no_journal); }},
    {.name = "format", .letter = 'F', .argument = Argument::required, .argument_name = "FORMAT",
     .help = "ihex, srec or bin (default: from the file's content;\nfor --read, from FILE's extension)",
     .fits = LOAD_FILE, .settings_default = true,
     .manual = R"man(
.BR ihex ,
.B srec
or
.BR bin :
the load file's format, instead of the one its name's extension asks for
(see
.BR "Load files" )
or, for another name, its content shows;
for
{fits}.
)man",
     .completion = Completion::words, .completion_words = "ihex srec bin",
     .take = take_format, .take_default = take_default_format},
    {.name = "offset", .argument = Argument::required, .argument_name = "ADDR",
     .help = "the file's address of cell 0, hexadecimal (F800)", .fits = LOAD_FILE,
     .manual = R"man(
The load file's address of cell 0, in hexadecimal with or without 0x,
for
{fits}:
an image linked for a processor that sees the chip at F800h to FFFFh is given
.B \-\-offset=F800
and goes into cells 0 to 7FFh (and
.B \-\-read
then writes the addresses F800h to FFFFh).
An address outside
.I addr
to
.IR addr +7FFh
is refused as past the chip.
)man",
     .take = take_offset},
    {.name = "chip", .argument = Argument::required, .argument_name = "IMAGE",
     .help = "keep the simulated chip's 2048 cells in the file IMAGE;\n"
             "given several times: every chip at once",
     .programs = Programs::earom_sim_only, .program_note = "the simulated chip", .fits = ON_A_PROGRAMMER,
     .repeatable = true, .topic = Topic::port_and_chip,
     .manual = R"man(
.B earom-sim
only: keeps the simulated chip's 2048 cells in the file
.I image
(exactly 2048 bytes, cell 0 first),
created with every cell FFh when it does not exist.
Every stored write is in the file at once,
so a run that is killed keeps every cell it wrote.
A file of another size, or one that is not a regular file, is refused with one line (status 1).
The image is locked for the run: a second run on it ends with
.RI \(dq "earom-sim: chip image " image " is in use by another run" \(dq
(status 1) and touches nothing.
A run that stores no cell
({read only}, and a
.BR \-\-dry\-run )
opens it for reading only, so an image that cannot be written serves it,
and creates none: an image that does not exist reads as a new chip.
Works with the menu too, so a chip burned today can be verified tomorrow.
Given several times (each a file of its own), for an operation other than
{one programmer}:
the operation runs on every chip at once (see
.BR "A bench of chips" ).
)man",
     .completion = Completion::file_names,
     .take = take_chip},
    {.name = "pc-port", .argument = Argument::required, .argument_name = "KIND",
     .help = "bidirectional (today's ports, the default) or original", .programs = Programs::earom_sim_only,
     .program_note = "the simulated PC's port",
     .topic = Topic::port_and_chip,
     .manual = R"man(
.B earom-sim
only: the simulated PC's port,
.B bidirectional
(today's ports, the default: in the forward direction a read gives the PC's own latch) or
.B original
(the first PC's adapter, which reads its pins through its own weak drivers).
Every operation works on both.
At the end of a run,
.B earom-sim
writes one line on standard error for each breach of the cable protocol the run made,
a bus fight for example (none, unless the program is broken).
)man",
     .completion = Completion::words, .completion_words = "bidirectional original",
     .take = take_pc_port},
    {.name = "chip-fault", .argument = Argument::required, .argument_name = "FAULT",
     .help = "a fault of the simulated chip, socket or cable\n(repeatable): stuck:ADDR:BIT:0|1,\n"
             "flaky:ADDR:BIT[:PERCENT], fading:ADDR:BIT[:PASSES],\ntransition:ADDR:BIT:rise|fall,\n"
             "coupling:ADDR:BIT:VICTIM:VBIT, decoder:ADDR:ADDR2,\n"
             "slow:MS, unplugged, unpowered, ready-stuck,\ndata-stuck:LINE:0|1, "
             "data-short:LINE:LINE, select-open[:init|select-in],\naddress-stuck:ALINE:0|1, address-open:ALINE,\n"
             "address-short:ALINE:ALINE, chip-data-stuck:LINE:0|1,\nchip-data-open:LINE, chip-data-short:LINE:LINE",
     .programs = Programs::earom_sim_only, .program_note = "the simulated chip", .repeatable = true,
     .topic = Topic::port_and_chip,
     .manual = R"man(
.B earom-sim
only, and as often as needed: gives the simulated chip, the traces of its socket or the cable a fault,
to rehearse what the stability check, the verify, the self-test, the line test and the cell test say.
.I addr
is hexadecimal (0 to 7FF),
.IR bit ,
.I line
(0 to 7, or D0 to D7),
.I aline
(0 to 10, or A0 to A10) and the other numbers decimal:
.RS
.TP
.BI stuck: addr : bit :0|1
that bit of that cell always reads 0 (or 1);
.TP
.BI flaky: addr : bit\fR[\fP: percent\fR]\fP
it reads the wrong way in
.I percent
% of reads (1 to 100, default 10), at random from
.BR \-\-seed ;
.TP
.BI fading: addr : bit\fR[\fP: passes\fR]\fP
it reads as stored during the first
.I passes
passes over the chip (1 to 100, default 1) and the wrong way
once reads have gone back to a lower address that many times
(charge that leaks while the chip is read: with
.B \-\-reads
the whole reads after the first
.I passes
read it the wrong way);
.TP
.BI transition: addr : bit :rise|fall
a write cannot take that bit from 0 to 1
.RB ( rise )
or from 1 to 0
.RB ( fall ):
it keeps its level;
.TP
.BI coupling: addr : bit : victim : vbit
a write into
.I addr
that changes
.I bit
inverts bit
.I vbit
of the cell
.I victim
(which may be
.I addr
itself, another bit);
.TP
.BI decoder: addr : addr2
.I addr2
reaches the cell of
.I addr
(two addresses, one cell; the cell
.I addr2
is reached by none);
.TP
.BI slow: ms
every write cycle takes
.I ms
milliseconds (0 to 60000; the chip's own is 5), to try the ready wait and its 5 s limit;
.TP
.BR unplugged ", " unpowered ", " ready\-stuck
the cable not plugged into the board, the board without power, the ready line always busy;
.TP
.BI data\-stuck: line :0|1 "\fR, \fPdata\-short:" line : line
a data line of the cable held at 0 or 1, two data lines shorted together;
.TP
.BR select\-open [ :init | :select\-in ]
a register select line (INIT, the default, or SELECT IN) that does not reach the 8255;
.TP
.BI address\-stuck: aline :0|1 "\fR, \fPaddress\-open:" aline "\fR, \fPaddress\-short:" aline : aline
an address line of the socket, between the 8255's port B or C and the chip, held at 0 or 1,
broken, or shorted to another.
A broken line leaves the chip's CMOS input unconnected; the board's pull-down, which holds every
address line that nothing drives, settles it low, so the chip sees that line at 0 whatever the 8255 drives
(as
.BR address\-stuck: \fIaline\fP :0).
Two shorted lines carry one level, the one driven low winning;
.TP
.BI chip\-data\-stuck: line :0|1 "\fR, \fPchip\-data\-open:" line "\fR, \fPchip\-data\-short:" line : line
a data line of the socket, between the 8255's port A and the chip, held at 0 or 1, broken, or shorted to another,
for what is written and what is read alike (unlike
.BR data\-stuck ,
a line of the cable, which the self-test sees).
A broken data line is pulled up at both ends: the chip stores 1 on it and the 8255 reads 1.
The self-test reads the 8255's own latches back and sees none of the socket's faults;
.B \-\-line\-test
names them.
.RE
.IP
A bad
.I fault
is a usage error naming it (status 2),
and so are two that give one bit of a cell, one data line, one line of the socket or one address
different faults
.RB ( stuck:10:0:0 " and " stuck:10:0:1 ,
a bit both stuck and flaky, or stuck and unable to rise,
an address line stuck and open, an address that
.B decoder
sends to two cells), naming both
(a line may be shorted to several others);
each
.B \-\-chip
of a bench has faults of its own.
)man",
     .completion = Completion::words,
     .completion_words = "stuck: flaky: fading: transition: coupling: decoder: slow: unplugged unpowered ready-stuck "
                         "data-stuck: data-short: select-open select-open:init select-open:select-in address-stuck: "
                         "address-open: address-short: chip-data-stuck: chip-data-open: chip-data-short:",
     .take = take_chip_fault},
    {.name = "seed", .argument = Argument::required, .argument_name = "N",
     .help = "the flaky bits' random source (default 1: a run repeats)", .programs = Programs::earom_sim_only,
     .program_note = "the simulated chip",
     .topic = Topic::port_and_chip,
     .manual = R"man(
.B earom-sim
only: the seed (0 to 4294967295, default 1) of the random source of the flaky bits:
the same seed gives the same reads, so a run repeats.
)man",
     .take = take_seed},
    {.name = "port", .letter = 'p', .argument = Argument::required, .argument_name = "PORT",
     .help = "/dev/parportN, parportN or a device's path,\nor an I/O base such as 0x378;\n"
             "given several times: every programmer at once",
     .programs = Programs::earom_only, .program_note = "the real printer port", .fits = ON_A_PROGRAMMER,
     .repeatable = true, .settings_default = true,
     .topic = Topic::port_and_chip,
     .manual = R"man(
.B earom
only: the printer port,
a ppdev device
.RI ( /dev/parport1 ,
.I parport1
for the same, or a path such as
.IR ./lp\-link ;
a file that is no parallel port is named so)
or an I/O base in hexadecimal
(0xd010; a multiple of 4 from 0x100 to 0xfffc)
reached by direct port I/O, its registers at base, base+1 and base+2.
Only that port is tried.
Without it:
.I /dev/parport0
where that node exists, else direct port I/O at 378h.
For the menu and every operation on the chip.
Given several times, for an operation other than
{one programmer}:
the operation runs on every port at once (see
.BR "A bench of chips" ).
See
.BR "PRINTER PORTS" .
)man",
     .completion = Completion::words, .completion_words = "/dev/parport0 /dev/parport1 parport0 parport1 0x378 0x278 0x3bc",
     .take = take_port},
    {.name = "trace", .argument = Argument::required, .argument_name = "FILE",
     .help = "every port access and pause to FILE (-: standard error)", .settings_default = true,
     .manual = R"man(
Writes every printer-port access and every pause to
.I file
(created or emptied, with the rights of the user who started the program), one line each:
the time in microseconds since the start, then
.RB \(dq write
.IR "register value" \(dq,
.RB \(dq read
.IR "register value" \(dq
.RI ( register
is data, status or control; the value in hexadecimal) or
.RB \(dq pause
.IR microseconds \(dq.
The lines gather in memory and are written during pauses,
so tracing does not change the timing measurably.
For the menu and every operation on the chip, of either program;
send the file along with a report of a fault on real hardware.
A
.I file
of
.B \-
is standard error, and no progress line is shown there.
A trace that is another file of the run, under any of its names, is refused (status 2; see
.BR DESCRIPTION ).
A trace that cannot be written whole is a failure:
the operation goes on to its end, then a line on standard error says that it completed
and that the trace is incomplete, and the status is 1 (a status other than 0 stays).
)man",
     .completion = Completion::file_names,
     .take = take_trace},
    {.name = "repeat",
     .help = "after each chip, ask on the terminal for the next one\n(each operation on the chip but {misfits})",
     .fits = REPEATED,
     .topic = Topic::bench,
     .manual = R"man(
With
{fits}:
after each chip (its result line written) asks on the controlling terminal,
.IR /dev/tty ,
so that standard input may be a file:
.RB \(dq "chip 3 done; insert the next chip and press Enter, or q and Enter to end" \(dq.
Enter runs the same operation on the next chip (on every programmer),
from the load file read at the start.
The run ends at
.BR q ,
at the end of the terminal's input or at the break key, with
.RI \(dq N "\~chips: " P "\~good, " F \~not\(dq
on standard output;
status 0 when every chip was good, else the worst status of a chip.
A chip that fails does not end the run; the break key during a chip does.
Without a controlling terminal it is a usage error (status 2).
)man",
     .take = [](CommandLine& l, const char*) { return set(l.repeat); }},
    {.name = "log", .argument = Argument::required, .argument_name = "FILE",
     .help = "append a JSON line for every chip to FILE\n(each operation on the chip but {misfits})",
     .fits = LOGGED, .settings_default = true,
     .topic = Topic::bench,
     .manual = R"man(
With every operation on the chip but
{misfits}:
appends one JSON object a line (JSON Lines) to
.I file
for every chip, with or without
.BR \-\-repeat ,
each line flushed to disk before the next chip;
one line a programmer and chip.
.I file
.B \-
is standard output; a pipe, a FIFO or a terminal takes the lines unsynced,
and a FIFO that nothing reads is refused at once.
A log that is another file of the run is refused (status 2; see
.BR DESCRIPTION ).
A log that cannot be opened ends the run before any chip is touched (status 1);
one that cannot be written ends it after the current chip (status 1).
A load file refused before any chip is touched writes no line.
For the log's
.BR chip_sha1 ,
a write or verify of a file that gives only some cells reads the others after it
(5 ms a cell).
The fields, in this order (null where one does not apply):
.RS
.TP
.B time
the end of the chip's operation, UTC, ISO 8601 to the second
.RB ( 2026\-12\-22T10:15:03Z );
.TP
.BR program ", " version
.B earom
or
.BR earom-sim ,
and its version;
.TP
.B programmer
the
.B \-\-port
or
.B \-\-chip
given (null for the default port or a new simulated chip);
.TP
.B label
the
.B \-\-label
given, or null;
.TP
.B operation
the name of the operation's option without its dashes
(as
.BR write ,
.BR blank\-check );
.TP
.B dry_run
true for a
.B \-\-dry\-run
(nothing was written), else false;
.TP
.BR file ", " file_sha1
the load file (or the file read into) and the SHA-1 of its bytes;
.TP
.B chip_sha1
the SHA-1 of all 2048 cells after the operation (null when it did not end);
.TP
.BR cells_written ", " cells_differing ", " unstable_cells
the cells written (write, fill, set, undo; those written before a fault too),
the cells that differ (verify, blank check; of an undo, the cells changed since its run and left as they are),
the cells that read differently from one read to the next (stability,
.BR \-\-reads );
.TP
.B result
.BR good ,
.B differs
or
.BR failed ;
.TP
.BR status ", " message
the chip's exit status and its fault line (without the program's name), if any.
.RE
)man",
     .completion = Completion::file_names,
     .take = take_log},
    {.name = "quiet", .letter = 'q', .help = "no progress line", .fits = PROGRESS, .settings_default = true,
     .manual = R"man(
No progress line, for
{fits}.
Otherwise, while standard error is a terminal,
an operation shows one line there, rewritten in place at least every 64 cells
(the operation, cells done of the total, percent and the time left)
and removed when it ends; never on standard output.
The menu's fill shows the same line on its screen, in the full-screen mode.
)man",
     .take = [](CommandLine& l, const char*) { return set(l.settings.quiet); }},
    {.name = "config", .argument = Argument::required, .argument_name = "FILE",
     .help = "read the settings from FILE only (not ~/.config/earom/earom.conf, /etc/earom.conf)", .fits = ANY_RUN,
     .topic = Topic::settings,
     .manual = R"man(
Reads the defaults from
.I file
alone, instead of the files that
.B FILES
names; a file that cannot be read is a usage error.
)man",
     .completion = Completion::file_names,
     .take = take_config},
    {.name = "no-config", .help = "read no settings file", .fits = ANY_RUN,
     .topic = Topic::settings,
     .manual = R"man(
Reads no settings file.
)man",
     .take = take_no_config},
    {.name = "help", .letter = 'h', .help = "show this help and end", .shows = Action::show_help,
     .manual = R"man(
Lists the options and the settings files read on standard output; status 0; nothing touched.
)man"},
    {.name = "version", .letter = 'V', .help = "show the version and end", .shows = Action::show_version,
     .manual = R"man(
The program's name and version on standard output; status 0.
)man"},
};

}  // namespace

// Gives a view of ROWS and no copy. The array is constant and lasts as long as the program, so
// references to its rows and the pointers in them can be kept. The order is that of --help, and a
// text made by walking the span comes out in the same order.
std::span<const OptionRow> option_table() { return ROWS; }

// Tells whether one of the two programs has the option at all, whatever the run: --port belongs to
// earom, --chip to earom-sim, --read to both. Whether the option suits the run is a separate
// question, which fits() answers; an option has to pass both.
bool taken_by(const OptionRow& row, Executable executable) {
    switch (row.programs) {
        case Programs::earom_only: return executable == Executable::earom;
        case Programs::earom_sim_only: return executable == Executable::earom_sim;
        // Rows that name no program of their own end here and are taken by both. A new enumerator
        // in Programs would land here too, and because of the default the compiler would not point
        // out the missing case; only_program has the same switch and must be changed with this
        // one.
        default: return true;
    }
}

// The counterpart of taken_by for messages and texts: the name of the one program that has the
// option. The two switches must agree, as a row for which taken_by says no to one program is a row
// for which this names the other.
const char* only_program(const OptionRow& row) {
    switch (row.programs) {
        case Programs::earom_only: return EAROM_PROGRAM_NAME;
        case Programs::earom_sim_only: return EAROM_SIM_PROGRAM_NAME;
        // Null means that both programs take the option and there is no single name to give. A
        // caller has to test for it before it puts the result into a string, since building a
        // std::string from a null pointer is undefined behaviour.
        default: return nullptr;
    }
}

// Sorts a command line into one of the three kinds of run that fits() and run_phrase() work with.
// It reads the action, the operation and the operands, so it is only right once the whole line has
// been taken; called between two options it could still see a run that a later option changes.
Run run_of_line(const CommandLine& line) {
    // The run keeps a pointer to the operation's row and no copy of it, so the properties that a
    // Fit asks for come straight from the batch layer's table. Only this kind of run has the
    // pointer filled in, and so the kind must be looked at before the pointer is used.
    if (line.action == Action::operation) return {Run::Kind::operation, &batch::operation_row(line.operation)};
    // Without an operation the operands decide: earom alone is the menu, earom game.hex the burn
    // of that file. The operands of an operation, such as file B of --compare, do not get this
    // far, since the line above has already returned.
    return {line.operands.empty() ? Run::Kind::menu : Run::Kind::burn};
}

// The one place where a row's Fit is applied to a run. Two examples: --quiet does not fit the
// menu, as PROGRESS starts with false, while --port does, as ON_A_PROGRAMMER starts with true; for
// an operation both depend on the properties in its row.
bool fits(const OptionRow& row, const Run& run) {
    // The menu and the burn of FILE share a single answer, so a Fit cannot allow one and refuse
    // the other. This return also protects the line below: for these two kinds the run has no
    // operation row to hand to the function.
    if (run.kind != Run::Kind::operation) return row.fits.operator_face;
    return row.fits.operation(*run.operation);
}

// An operation's operand is kept in the batch layer's row, not in this table, so it is looked up
// through the operation that the option selects. An option that selects none, such as --force,
// gives null, and callers have to expect that. Only .selects is followed; the operand of a
// .selects_with_argument operation is not looked at.
const char* operand_of(const OptionRow& row) {
    return row.selects ? batch::operation_row(*row.selects).operand : nullptr;
}

// Goes the other way from the table's use, from an operation back to the option that starts it. It
// returns a reference into ROWS, which stays good for the whole run of the program. An operation
// that no row selects ends the program, so a new operation needs its row here before anything asks
// for its option.
const OptionRow& row_selecting(batch::Operation operation) {
    for (const OptionRow& row : ROWS) {
        // Two fields are compared because one row can stand for two operations: the --checksum row
        // is found for checksum and for checksum_file. An empty optional equals no operation, so
        // rows such as --force or --config are passed over without a test of their own. The first
        // match wins, and each operation should therefore be selected by one row only.
        if (row.selects == operation || row.selects_with_argument == operation) return row;
    }
    // Every operation has its option row; the table's test holds it so.
    std::abort();
}

// Writes the option as a message would name it, dashes included. An argument is shown only where
// it makes the difference between two operations: checksum gives --checksum and checksum_file
// gives --checksum=FILE, while read gives plain --read although its FILE is required.
std::string option_of(batch::Operation operation) {
    const OptionRow& row = row_selecting(operation);
    std::string option = std::string("--") + row.name;
    // Without this the two operations of one row would have the same name, and a message about
    // --checksum=FILE would seem to speak of the chip. The row must have an argument_name when it
    // has a .selects_with_argument, as --checksum and --identify do.
    if (row.selects_with_argument == operation) option += std::string("=") + row.argument_name;
    return option;
}

// Gives the end of a sentence that says where an option does not apply, and so each phrase brings
// its own first word: "without an operation" for the menu, "to ..." for the other two. The
// caller's words have to read well before both.
std::string run_phrase(const Run& run) {
    switch (run.kind) {
        case Run::Kind::menu: return "without an operation";
        // FILE is the plain word from the help and not the name on the command line; a Run does
        // not carry the operands, so the real name is not at hand here.
        case Run::Kind::burn: return "to the burn of FILE";
        // Reached for a run of an operation, the one kind whose pointer run_of_line fills in; a
        // Run put together elsewhere with this kind must fill it too. For the identify_file
        // operation the phrase is "to --identify=FILE". A new kind of run would also come here and
        // needs its own case above, or the pointer would be followed without being set.
        default: return "to " + option_of(run.operation->operation);
    }
}

}  // namespace app
