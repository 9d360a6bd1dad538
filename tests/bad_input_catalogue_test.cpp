// Every class of bad input, end to end on build/earom-sim: each row gives the
// message (the last lines of the output) and the exit status it must end with.
// The same row is run again in-process, on the simulated chip of a ProgramRig,
// which shows what the run left in the chip (a child's chip cannot be read).
// Every run has a time limit; the record file must be the same afterwards; and
// a sanitizer's report in the child's output (a leak found at its exit, under
// the sanitized build) fails the row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::changed_cells;
using fakes::end_record;
using fakes::hex_record;
using fakes::lines_of;

namespace {

// The real clock burns a byte in some 16 ms; every row's file is small.
constexpr int TIME_LIMIT_MS = 20000;
const std::string FILE_MARK = "{file}";

const std::string EOF_LINE = "**********  E O F   Code   Reached  *********";
const std::string BAD_RECORD = "BAD JEDEC RECORD.";
const std::string ENDED = "END OF OPERATOR INPUT.";
const std::string TYPE_MESSAGE = " RECORD TYPE OF JEDEC RECORD NOT EQUAL TO 0 OR 1.";
const std::string ADDRESS_MESSAGE = "Current hardware only supports up to 11 address bits.";
const std::string MENU_LAST_LINE = "Q : TO QUIT PROGRAM.";
// A named file that the burn would stop on is found out before the first write.
const std::string NOTHING = "Nothing was written to the chip.";
const std::string NOTHING_TOO_LONG = "Nothing was written to the chip; earom --write FILE takes records of up to 255 bytes.";

const std::string R1 = hex_record(0x000, {0x11, 0x22, 0x33});
const std::string R2 = hex_record(0x100, {0x44, 0x55});
const std::map<int, int> R1_CELLS{{0, 0x11}, {1, 0x22}, {2, 0x33}};
const std::map<int, int> R1_R2_CELLS{{0, 0x11}, {1, 0x22}, {2, 0x33}, {0x100, 0x44}, {0x101, 0x55}};
const std::vector<uint8_t> COUNTING_24 = [] {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 24; ++i) bytes.push_back(uint8_t(0x40 + i));
    return bytes;
}();
const std::string R24 = hex_record(0x20, COUNTING_24);  // 59 characters
const std::map<int, int> R24_CELLS = [] {
    std::map<int, int> cells;
    for (int i = 0; i < 24; ++i) cells[0x20 + i] = 0x40 + i;
    return cells;
}();

// Bytes of no text at all: a program header, then noise without a line end or
// a Ctrl-Z for the first 79 bytes.
std::string binary_file() {
    std::string bytes = "\x7F" "ELF\x02\x01\x01";
    uint32_t state = 12345;
    while (bytes.size() < 4096) {
        state = state * 1103515245 + 12345;
        bytes.push_back(char(state >> 24));
    }
    for (size_t i = 0; i < 79; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\x1A') bytes[i] = 'x';
    }
    return bytes;
}

struct Row {
    const char* name;
    std::optional<std::string> file;  // the bytes of the row's record file
    std::vector<std::string> arguments;
    std::string input;  // the operator's input, after which it is closed
    std::vector<std::string> tail;  // the last lines of the output
    int status;
    std::map<int, int> cells;  // the cells that differ from FFh afterwards
};

std::vector<Row> catalogue(const std::string& folder) {
    const std::string burn = FILE_MARK;
    return {
        // Bad bytes in the file.
        {"a binary file", binary_file(), {burn}, "", {BAD_RECORD, NOTHING}, 1, {}},
        {"NUL bytes in a line after a good record", R1 + "\r\n" + std::string(40, '\0') + "\r\n", {burn}, "",
         {BAD_RECORD, NOTHING}, 1, {}},
        {"NUL bytes inside a record", R1.substr(0, 9) + std::string(6, '\0') + R1.substr(15) + "\r\n", {burn}, "",
         {BAD_RECORD, NOTHING}, 1, {}},
        {"a single line of 1 MB after a good record", R24 + std::string(1 << 20, 'x'), {burn}, "",
         {"JEDEC RECORD READ IN AS", ">>" + (R24 + std::string(20, 'x')) + "<<", "READING JEDEC INPUT RECORD ......",
          EOF_LINE},
         0, R24_CELLS},
        {"lines of 80 and 1000 characters", R24 + std::string(21, ' ') + "\r\n" + R1 + std::string(1000 - 11 - 6, ' ') +
                                                "\r\n",
         {burn}, "", {">>" + R1 + std::string(79 - R1.size(), ' ') + "<<", "READING JEDEC INPUT RECORD ......", EOF_LINE},
         0, [] {
             std::map<int, int> cells = R24_CELLS;
             cells.insert(R1_CELLS.begin(), R1_CELLS.end());
             return cells;
         }()},
        {"lower-case digits are accepted", ":0200100012ab31\n" + end_record() + "\n", {burn}, "",
         {"READING JEDEC INPUT RECORD ......", EOF_LINE}, 0, {{0x10, 0x12}, {0x11, 0xAB}}},
        // Records that break the format.
        {"a count of 25", ":19000000" + std::string(52, '0') + "\r\n", {burn}, "",
         {"BYTE COUNT > 24. BYTE_CNT = >25<", "BAD BYTE COUNT.", NOTHING_TOO_LONG}, 1, {}},
        {"type 06", R1 + "\r\n" + hex_record(0, {}, 6) + "\r\n", {burn}, "", {TYPE_MESSAGE, NOTHING}, 1, {}},
        {"a type 04 base past the chip", hex_record(0, {0x00, 0x01}, 4) + "\r\n" + R1 + "\r\n", {burn}, "",
         {">>" + R1 + "<<", ADDRESS_MESSAGE, NOTHING}, 1, {}},
        {"a type 05 record of 2 bytes", hex_record(0, {0, 0}, 5) + "\r\n", {burn}, "",
         {hex_record(0, {0, 0}, 5), BAD_RECORD, NOTHING}, 1, {}},
        {"an address past 7FF", hex_record(0x800, {1}) + "\r\n", {burn}, "", {ADDRESS_MESSAGE, NOTHING}, 1, {}},
        {"a record that runs past 7FF", hex_record(0x7FE, {1, 2, 3, 4}) + "\r\n", {burn}, "",
         {ADDRESS_MESSAGE, NOTHING}, 1, {}},
        {"a bad checksum", R1 + "\r\n" + R2.substr(0, R2.size() - 2) + "00\r\n", {burn}, "",
         {R2.substr(0, R2.size() - 2) + "00", "BAD JEDEC RECORD CHECKSUM.", NOTHING}, 1, {}},
        {"a truncated record", ":04001000AABB\r\n", {burn}, "", {":04001000AABB", BAD_RECORD, NOTHING}, 1, {}},
        // Line ends and the end of the data.
        {"an empty line in the middle", R1 + "\r\n\r\n" + R2 + "\r\n", {burn}, "", {">><<", "", BAD_RECORD, NOTHING},
         1, {}},
        {"one empty line at the end", R1 + "\r\n" + R2 + "\r\n\r\n", {burn}, "",
         {"READING JEDEC INPUT RECORD ......", EOF_LINE}, 0, R1_R2_CELLS},
        {"two empty lines at the end", R1 + "\r\n" + R2 + "\r\n\r\n\r\n", {burn}, "",
         {">><<", "", BAD_RECORD, NOTHING}, 1, {}},
        {"blanks, tabs and NUL bytes after the end record", R1 + "\r\n" + end_record() + "\r\n\r\n  \t\r\n" +
                                                                std::string(40, '\0'),
         {burn}, "", {">>" + end_record() + "<<", "READING JEDEC INPUT RECORD ......", EOF_LINE}, 0, R1_CELLS},
        {"a Ctrl-Z in the middle of a line", R1 + "\r\n" + R2.substr(0, 5) + "\x1A" + R2.substr(5) + "\r\n", {burn},
         "", {R2.substr(0, 5), BAD_RECORD, NOTHING}, 1, {}},
        // Names that give no record file.
        {"a missing file", std::nullopt, {folder + "/missing.hex"}, "\n",
         {"File not found, try again. IOResult = 2", "No such file or directory", "PRESS ENTER TO restart program.", ""}, 1, {}},
        {"a directory", std::nullopt, {folder}, "\n",
         {"File not found, try again. IOResult = 21", "Is a directory", "PRESS ENTER TO restart program.", ""}, 1, {}},
        {"a read error", std::nullopt, {"/proc/self/mem"}, "",
         {"READING JEDEC INPUT RECORD ......", "Runtime error 005 at READ_RECORD_LINE, file offset 0"}, 5, {}},
        // The operator's input closed at each prompt.
        {"input closed at the menu", std::nullopt, {}, "", {MENU_LAST_LINE, "", ENDED}, 1, {}},
        {"input closed at the burn's file name", std::nullopt, {}, "A\n",
         {"INPUT NAME OF FILE FOR CODE, INCLUDE PATH.", "", ENDED}, 1, {}},
        {"input closed at an open failure's Enter", std::nullopt, {folder + "/missing.hex"}, "",
         {"PRESS ENTER TO restart program.", "", ENDED}, 1, {}},
        {"input closed during typed records", std::nullopt, {}, "A\n\n" + R1 + "\n",
         {MENU_LAST_LINE, "", ENDED}, 1, R1_CELLS},
        {"input closed at the verify's file name", std::nullopt, {}, "B\n",
         {"INPUT NAME OF FILE FOR CODE, INCLUDE PATH.", "", ENDED}, 1, {}},
        {"input closed at a mismatch report", hex_record(0, {0}) + "\r\n", {}, "B\n" + FILE_MARK + "\n",
         {" ENTER TO CONTINUE............    ", "", ENDED}, 1, {}},
        {"input closed at the verify's summary", "", {}, "B\n" + FILE_MARK + "\n",
         {"  P R E S S   E N T E R   T O   C O N T I N U E .", "", ENDED}, 1, {}},
        {"input closed at examine's start", std::nullopt, {}, "C\n",
         {" Enter starting hex address to read EAROM.", "", ENDED}, 1, {}},
        {"input closed at examine's end", std::nullopt, {}, "C\n0\n",
         {" Enter ending hex address to read EAROM.", "", ENDED}, 1, {}},
        {"input closed at examine's mode", std::nullopt, {}, "C\n0\n0\n",
         {" Enter   S (single-step)   or   B (block-mode)", "", ENDED}, 1, {}},
        {"input closed at examine's range error", std::nullopt, {}, "C\n10\n5\nB\n",
         {"Enter an 'A' to reenter addresses, Enter a 'Q' to quit.", "", ENDED}, 1, {}},
        {"input closed at examine's next block", std::nullopt, {}, "C\n0\nF\nB\n",
         {"Enter to display next 16 addresses.", "", ENDED}, 1, {}},
        {"input closed at examine's next address", std::nullopt, {}, "C\n0\n1\nS\n",
         {"Data and addr on chip, Enter to display next address.", "", ENDED}, 1, {}},
        {"input closed at examine's return", std::nullopt, {}, "C\n0\n0\nB\n",
         {" Hit Enter to return to menu.", "", ENDED}, 1, {}},
        {"input closed at the fill value", std::nullopt, {}, "D\n",
         {"INPUT HEX DATA TO FILL EAROM WITH. ( TWO DIGITS MAX )", "", ENDED}, 1, {}},
        {"input closed at a refused fill's Enter", std::nullopt, {}, "D\n100\n",
         {"FILL VALUE MUST BE 00 TO FF, Enter to continue.......", "", ENDED}, 1, {}},
        {"input closed at too many parameters", std::nullopt, {"a", "b"}, "",
         {"Hit enter to exit program.", "", ENDED}, 1, {}},
    };
}

std::string with_file(std::string text, const std::string& path) {
    for (size_t at = text.find(FILE_MARK); at != std::string::npos; at = text.find(FILE_MARK, at + path.size())) {
        text.replace(at, FILE_MARK.size(), path);
    }
    return text;
}

std::vector<std::string> last_lines(const std::string& text, size_t count) {
    const std::vector<std::string> lines = lines_of(text);
    return {lines.end() - long(std::min(count, lines.size())), lines.end()};
}

// The child's sanitizers report leaks at its exit: keep detect_leaks on,
// whatever the environment says.
std::string sanitizer_options() {
    const char* given = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (given != nullptr ? std::string(given) + ":" : "") + "detect_leaks=1";
}

TEST(BadInputCatalogue, EachClassEndsWithItsMessageAndStatusAndLeavesTheChipAsItShould) {
    fakes::TempFolder folder;
    const std::string program = fakes::build_dir() + "/earom-sim";
    for (const Row& row : catalogue(folder.path().string())) {
        SCOPED_TRACE(row.name);
        const std::string path = row.file ? folder.write("row.hex", *row.file) : "";
        std::vector<std::string> arguments;
        for (const std::string& argument : row.arguments) arguments.push_back(with_file(argument, path));
        const std::string input = with_file(row.input, path);

        // The executable, its standard input a pipe that closes after the input.
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const fakes::ChildRun child = fakes::run_child(command, input, TIME_LIMIT_MS, {sanitizer_options()}, true);
        EXPECT_FALSE(child.timed_out) << child.output;
        EXPECT_EQ(child.status, row.status) << child.output;
        EXPECT_EQ(last_lines(child.output, row.tail.size()), row.tail) << child.output;
        EXPECT_EQ(child.output.find("Sanitizer"), std::string::npos) << child.output;
        EXPECT_EQ(child.output.find("runtime error:"), std::string::npos) << child.output;
        if (row.file) {
            EXPECT_EQ(fakes::read_file(path), *row.file) << "the child changed the record file";
        }

        // The same row in-process, for the chip.
        fakes::ProgramRig rig;
        for (const std::string& line : lines_of(input)) rig.keyboard.line(line);
        EXPECT_EQ(rig.run(arguments), row.status);
        EXPECT_EQ(last_lines(rig.keyboard.transcript, row.tail.size()), row.tail);
        EXPECT_EQ(changed_cells(rig.programmer), row.cells);
        EXPECT_TRUE(rig.programmer.violations().empty());
        if (row.file) {
            EXPECT_EQ(fakes::read_file(path), *row.file) << "the run changed the record file";
        }
    }
}

}  // namespace
