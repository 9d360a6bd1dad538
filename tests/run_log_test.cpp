// --log on the simulated programmer and the virtual clock: one JSON line a
// chip operation with the fields a script reads, its text escaped, a log
// that cannot be opened or written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/run_log.h"
#include "image/sha1_text.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;
using fakes::TempFolder;
using nlohmann::json;

namespace {

// Parses the log one line at a time. json::parse throws on text that is not valid JSON, so a
// malformed line fails the calling test at once. The newline that ends the last entry adds no
// empty element, and an empty log gives an empty vector.
std::vector<json> lines_of(const std::string& path) {
    std::vector<json> lines;
    std::istringstream text(fakes::read_file(path));
    for (std::string line; std::getline(text, line);) lines.push_back(json::parse(line));
    return lines;
}

// Hashes what the simulated chip holds at the moment of the call, so a test that changes cells
// later must take the value first. The cells are kept in a local because the string_view only
// points at them while they are hashed.
std::string chip_sha1(const ProgramRig& rig) {
    const auto cells = fakes::chip_of(rig);
    return image::sha1_text(std::string_view(reinterpret_cast<const char*>(cells.data()), cells.size()));
}

// The order here is part of the check: the first test looks for the names one after another in the
// raw text of a line. A field added to the log needs its name at the matching place in this list.
const std::vector<std::string> FIELDS = {"time",          "program",       "version",         "programmer",
                                         "label",         "operation",     "dry_run",         "file",
                                         "file_sha1",     "chip_sha1",     "cells_written",   "cells_differing",
                                         "unstable_cells", "result",       "status",          "message"};

// Five runs share one rig and one log, so the chip's contents carry over from run to run and line
// n of the log belongs to run n. Inserting a run shifts the indexes used below.
TEST(RunLog, EachOperationAppendsOneLineWithItsFieldsInOrder) {
    const TempFolder folder;
    const std::string contents = fakes::hex_record(0x10, {1, 2, 3}) + "\n" + fakes::end_record() + "\n";
    const std::string file = folder.write("a.hex", contents);
    const std::string log = (folder.path() / "run.jsonl").string();
    ProgramRig rig;
    // A fixed start makes the logged time computable. The virtual clock then moves only with the
    // simulated work, not with the speed of the machine.
    rig.clock.utc_seconds_ = 1'798'000'000;

    EXPECT_EQ(rig.run({"--log=" + log, "-w", file}), 0);
    // Taken before the bit at 11h is stuck, since the write and the first verify must both log the
    // SHA-1 of the chip as it was then.
    const std::string after_write = chip_sha1(rig);
    EXPECT_EQ(rig.run({"--log=" + log, "-v", file}), 0);
    rig.programmer.stick_bits(0x11, 0x02, 0);  // cell 11h reads 00 instead of 02
    EXPECT_EQ(rig.run({"--log=" + log, "-v", file}), 3);
    EXPECT_EQ(rig.run({"--log=" + log, "-b"}), 3);
    EXPECT_EQ(rig.run({"--log=" + log, "-f", "5A"}), 1);  // cell 11h does not take 5A's bit 1

    const std::vector<json> lines = lines_of(log);
    ASSERT_EQ(lines.size(), 5u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : lines[0].items()) keys.push_back(key);
    // nlohmann's json sorts its keys when it reads: the written order is checked on the text.
    const std::string first_line = fakes::read_file(log).substr(0, fakes::read_file(log).find('\n'));
    // Each search starts where the previous name was found, so a name that comes too early in the
    // text is not found and fails the assertion. The quotes and colon in the search text keep
    // "file" from matching "file_sha1".
    size_t at = 0;
    for (const std::string& field : FIELDS) {
        const size_t found = first_line.find("\"" + field + "\":", at);
        ASSERT_NE(found, std::string::npos) << field << " in " << first_line;
        at = found;
    }
    // The loop has shown that each listed field is there; an equal count shows that the line holds
    // no other field.
    EXPECT_EQ(lines[0].size(), FIELDS.size());

    const json& write = lines[0];
    // The virtual clock's calendar at the end of the write (10 s of reads for chip_sha1).
    EXPECT_EQ(write["time"], batch::utc_time_text(1'798'000'000 + 10));
    EXPECT_EQ(write["program"], "earom-sim");
    EXPECT_EQ(write["programmer"], nullptr);
    EXPECT_EQ(write["operation"], "write");
    EXPECT_EQ(write["dry_run"], false);
    EXPECT_EQ(write["file"], file);
    EXPECT_EQ(write["file_sha1"], image::sha1_text(contents));
    EXPECT_EQ(write["chip_sha1"], after_write);
    EXPECT_EQ(write["cells_written"], 3);
    // Null says that the operation does not count differing cells. The verify below, which does
    // count them and finds none, logs 0 instead.
    EXPECT_EQ(write["cells_differing"], nullptr);
    EXPECT_EQ(write["result"], "good");
    EXPECT_EQ(write["status"], 0);
    EXPECT_EQ(write["message"], nullptr);

    EXPECT_EQ(lines[1]["operation"], "verify");
    EXPECT_EQ(lines[1]["cells_differing"], 0);
    EXPECT_EQ(lines[1]["chip_sha1"], after_write);
    // Only 11h differs: the file has 02 there and the chip now reads 00, while 10h and 12h still
    // match.
    EXPECT_EQ(lines[2]["cells_differing"], 1);
    EXPECT_EQ(lines[2]["result"], "differs");
    EXPECT_EQ(lines[2]["status"], 3);
    EXPECT_EQ(lines[3]["operation"], "blank-check");
    EXPECT_EQ(lines[3]["file"], nullptr);
    EXPECT_EQ(lines[3]["cells_differing"], 3);  // 10h to 12h: 01, 00 (bit 1 stuck at 0), 03
    // The expected chip is rebuilt by hand: 2048 erased cells with three replaced. The explicit
    // length 3 is needed because the middle byte is zero, which would otherwise end the C string
    // after its first byte.
    std::string blank_checked(2048, '\xFF');
    blank_checked.replace(0x10, 3, "\x01\x00\x03", 3);  // 11h as the chip reads it
    EXPECT_EQ(lines[3]["chip_sha1"], image::sha1_text(blank_checked));

    const json& fill = lines[4];
    EXPECT_EQ(fill["operation"], "fill");
    EXPECT_EQ(fill["result"], "failed");
    EXPECT_EQ(fill["status"], 1);
    EXPECT_EQ(fill["chip_sha1"], nullptr);
    // 5A is 0101 1010 in binary; with bit 1 held at 0 the cell gives 0101 1000, which is 58.
    EXPECT_EQ(fill["message"], "cell 0x011 reads back 0x58, wrote 0x5A");
    EXPECT_EQ(fill["cells_written"], 0x11);  // 0 to 10h, before the cell that failed
    EXPECT_GT(rig.files.flushes, 0);
}

// Both operations read an erased chip whole, so both know its SHA-1, and the two must agree. Only
// the stability check counts unstable cells: it logs 0 for none found, while the checksum logs
// null.
TEST(RunLog, TheStabilityCheckCountsItsUnstableCellsAndTheChecksumKnowsTheChip) {
    const TempFolder folder;
    const std::string log = (folder.path() / "run.jsonl").string();
    ProgramRig rig;
    EXPECT_EQ(rig.run({"--log=" + log, "--stability=2"}), 0);
    EXPECT_EQ(rig.run({"--log=" + log, "--checksum"}), 0);
    const std::vector<json> lines = lines_of(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["operation"], "stability");
    EXPECT_EQ(lines[0]["unstable_cells"], 0);
    EXPECT_EQ(lines[0]["chip_sha1"], image::sha1_text(std::string(2048, '\xFF')));
    EXPECT_EQ(lines[1]["operation"], "checksum");
    EXPECT_EQ(lines[1]["unstable_cells"], nullptr);
    EXPECT_EQ(lines[1]["chip_sha1"], lines[0]["chip_sha1"]);
}

// Every run that reaches a chip is logged, whatever its end; the chip's
// SHA-1 only where the run knows every cell as the chip holds it: not after
// a fault, an ending signal or the break key, nor for a chip whose cells read
// unstable.
TEST(RunLog, WhichRunsAreLoggedAndWhenTheChipsSha1IsKnown) {
    const TempFolder folder;
    const std::string file = folder.write("a.hex", fakes::hex_record(0x10, {1, 2, 3}) + "\n" + fakes::end_record() + "\n");
    const std::string bad = folder.write("bad.hex", ":10000000zz\n");
    const std::string erased = image::sha1_text(std::string(2048, '\xFF'));
    // What chip_sha1 must be: null for NONE, the hash of 2048 FF bytes for ERASED. These two are
    // enough because no case here completes a write, so a chip that is known is still erased.
    enum class Chip { NONE, ERASED };
    // The cases fill these fields by position, and values left out at the end take the defaults. A
    // new field therefore belongs at the end, with a default, or the existing cases shift.
    const struct {
        std::vector<std::string> words;
        int status;
        const char* operation;  // nullptr: no line at all
        Chip sha1;
        int break_at = 0;  // a port access at which the break key (or a signal) comes
        // Both the value passed to note_break and the status the run must end with: 255 for the
        // break key, 128 plus the signal number for a signal, so 143 is SIGTERM (15) and 129 is
        // SIGHUP (1).
        int break_status = 0;
        bool flaky = false;
        int rename_error = 0;  // of the --read target's temporary file: the chip was read whole
        int signal_at_write = 0;  // a signal as a file is written, the chip read whole
    } cases[] = {
        {{"-b"}, 0, "blank-check", Chip::ERASED},
        {{"-v", file}, 3, "verify", Chip::ERASED},
        {{"--dump"}, 0, "dump", Chip::ERASED},
        {{"--stability=4"}, 0, "stability", Chip::ERASED},
        {{"--stability=4"}, 3, "stability", Chip::NONE, 0, 0, true},
        {{"-n", "-f", "00"}, 0, "fill", Chip::NONE},
        {{"-b"}, 255, "blank-check", Chip::NONE, 2000, 255},
        {{"-b"}, 143, "blank-check", Chip::NONE, 2000, 143},
        {{"-f", "00"}, 129, "fill", Chip::NONE, 2000, 129},
        {{"--read", (folder.path() / "r.bin").string()}, 1, "read", Chip::NONE, 0, 0, false, EIO},
        {{"--read", (folder.path() / "r.bin").string()}, 143, "read", Chip::NONE, 0, 0, false, 0, 143},
        {{"-v", bad}, 1, nullptr, Chip::NONE},  // refused before any chip
        {{"-v", file, "--bogus"}, 2, nullptr, Chip::NONE},
    };
    for (const auto& c : cases) {
        const std::string log = (folder.path() / "run.jsonl").string();
        // The log is appended to, so the previous case's line would spoil the count of one. For a
        // refused run, the removal also lets the absence of the file prove that nothing was
        // logged.
        std::filesystem::remove(log);
        ProgramRig rig;
        if (c.flaky) {
            rig.programmer.make_bit_flaky(5, 1, 50);
            // A fixed seed makes the unstable reads repeat, so the case gives the same result each
            // time the test runs.
            rig.programmer.seed_flaky_reads(1);
        }
        rig.files.rename_error = c.rename_error;
        if (c.signal_at_write != 0) rig.files.after_write = [&] { platform::note_break(c.signal_at_write); };
        if (c.break_at != 0) {
            rig.port.at_each_access = [&] {
                // Equality notes the break at one trace length only. The access chosen must fall
                // inside the operation: if the run ended sooner, no break would be noted and the
                // expected status would not come.
                if (rig.port.trace.size() == static_cast<size_t>(c.break_at)) platform::note_break(c.break_status);
            };
        }
        std::vector<std::string> words{"--log=" + log};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // The first word alone does not tell the cases apart: "-b" appears with status 0, 255 and
        // 143, so the status is added to the failure text.
        const std::string shown = c.words.front() + " " + std::to_string(c.status);
        EXPECT_EQ(rig.run(words), c.status) << shown << rig.files.standard_error;
        if (c.operation == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(log)) << shown;
            continue;
        }
        const std::vector<json> lines = lines_of(log);
        // An assertion rather than an expectation, because lines[0] below must not be read from an
        // empty vector. A failure here ends the whole test, so the remaining cases do not run.
        ASSERT_EQ(lines.size(), 1u) << shown;
        EXPECT_EQ(lines[0]["operation"], c.operation) << shown;
        EXPECT_EQ(lines[0]["status"], c.status) << shown;
        if (c.sha1 == Chip::ERASED) {
            EXPECT_EQ(lines[0]["chip_sha1"], erased) << shown;
        } else {
            EXPECT_EQ(lines[0]["chip_sha1"], nullptr) << shown;
        }
    }
}

TEST(RunLog, AWriteOfSomeCellsReadsTheOthersForTheChipsSha1) {
    const TempFolder folder;
    const std::string file = folder.write("a.hex", fakes::hex_record(0, {0x12}) + "\n" + fakes::end_record() + "\n");
    const std::string log = (folder.path() / "run.jsonl").string();
    ProgramRig rig;
    // Run without --log, so the log holds the later write alone. Filling with 00 makes the cells
    // outside the file differ from an erased chip: a hash that took them to be FF would not match.
    ASSERT_EQ(rig.run({"-f", "00"}), 0);
    ASSERT_EQ(rig.run({"--log=" + log, "-w", file}), 0);
    const std::vector<json> lines = lines_of(log);
    ASSERT_EQ(lines.size(), 1u);
    std::string cells(2048, '\0');
    // The file supplies cell 0 only; the other 2047 must enter the hash as the 00 that the fill
    // left.
    cells[0] = 0x12;
    EXPECT_EQ(lines[0]["chip_sha1"], image::sha1_text(cells));
}

// A write that ends part-way, by a fault or the break key, logs the cells it
// wrote before it ended.
TEST(RunLog, AWriteThatEndsPartWayLogsTheCellsWrittenBeforeItEnded) {
    const TempFolder folder;
    const std::string file =
        folder.write("a.hex", fakes::hex_record(0x10, {1, 2, 3}) + "\n" + fakes::end_record() + "\n");
    // The count stops before 11h, the cell that fails. The file and --set both start at 10h, so 01
    // is stored there and 02 fails next: 1 cell. A fill starts at 0 and stores 0 to 10h: 11h, or
    // 17 cells. With -u the count is the same, as no erased cell already holds 02.
    const struct {
        std::vector<std::string> words;
        int written;
    } cases[] = {
        {{"-w", file}, 1},
        {{"--set=10=01,02,03"}, 1},
        {{"-f", "02"}, 0x11},
        {{"-u", "-f", "02"}, 0x11},
    };
    for (const auto& c : cases) {
        const std::string log = (folder.path() / "run.jsonl").string();
        std::filesystem::remove(log);
        ProgramRig rig;
        rig.programmer.stick_bits(0x11, 0x02, 0);  // cell 11h does not take a 1 in bit 1
        std::vector<std::string> words{"--log=" + log};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(rig.run(words), 1) << c.words[0];
        const std::vector<json> lines = lines_of(log);
        ASSERT_EQ(lines.size(), 1u) << c.words[0];
        EXPECT_EQ(lines[0]["cells_written"], c.written) << c.words[0];
    }
}

// A dry run's line says that it was one: nothing written, and a script can
// tell it from a burn.
TEST(RunLog, ADryRunsLineSaysSo) {
    // The dry run comes first and leaves the chip erased, so the real fill after it still has all
    // 2048 cells to write. The dry run logs null for the cells written, not 0.
    const TempFolder folder;
    const std::string log = (folder.path() / "run.jsonl").string();
    ProgramRig rig;
    EXPECT_EQ(rig.run({"--log=" + log, "-n", "-f", "00"}), 0);
    EXPECT_EQ(rig.run({"--log=" + log, "-f", "00"}), 0);
    const std::vector<json> lines = lines_of(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["operation"], "fill");
    EXPECT_EQ(lines[0]["dry_run"], true);
    EXPECT_EQ(lines[0]["cells_written"], nullptr);
    EXPECT_EQ(lines[1]["dry_run"], false);
    EXPECT_EQ(lines[1]["cells_written"], 2048);
}

TEST(RunLog, ALogThatCannotBeOpenedEndsTheRunBeforeTheChipIsTouched) {
    const TempFolder folder;
    ProgramRig rig;
    rig.clear_records();
    // The folder's own path is given as the log, so opening it for writing fails with "Is a
    // directory".
    EXPECT_EQ(rig.run({"--log=" + folder.path().string(), "-f", "00"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot open the log " + folder.path().string() +
                                            ": Is a directory; no chip was touched (name a regular file)\n");
    // An empty trace means that the run made no port access at all, which is what "no chip was
    // touched" promises.
    EXPECT_TRUE(rig.port.trace.empty());
    // The text gathered from the first run must go, since the next comparison is with the whole of
    // standard error.
    rig.files.standard_error.clear();
    EXPECT_EQ(rig.run({"--log=" + (folder.path() / "missing" / "x").string(), "-b"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot open the log " + (folder.path() / "missing" / "x").string() +
                                            ": No such file or directory; no chip was touched (name a file in a "
                                            "folder that exists)\n");
    EXPECT_TRUE(rig.port.trace.empty());
    // The hint fits the reason.
    const struct {
        int error;
        const char* hint;
    } reasons[] = {
        {EACCES, "(name a file you may write, or give yourself the right to write it)"},
        {EPERM, "(name a file you may write, or give yourself the right to write it)"},
        {EROFS, "(name a file on a file system that can be written)"},
        {ENOTDIR, "(name a file in a folder that exists)"},
        {ELOOP, "(name a regular file)"},
        {ENOSPC, "(name a file where there is room)"},
    };
    for (const auto& r : reasons) {
        // A new rig for each error keeps the messages and the trace of one case out of the next.
        ProgramRig denied;
        denied.files.open_error = r.error;
        EXPECT_EQ(denied.run({"--log=run.jsonl", "-b"}), 1) << r.error;
        // The reason comes from strerror, so the expected text follows the C library's wording;
        // only the hint is spelled out in the table.
        EXPECT_EQ(denied.files.standard_error, std::string("earom-sim: cannot open the log run.jsonl: ") +
                                                   std::strerror(r.error) + "; no chip was touched " + r.hint + "\n");
        EXPECT_TRUE(denied.port.trace.empty());
    }
}

TEST(RunLog, ALogThatCannotBeWrittenEndsTheRunWithStatus1AfterTheChip) {
    const TempFolder folder;
    const std::string log = (folder.path() / "run.jsonl").string();
    ProgramRig rig;
    rig.files.flush_error = 5;  // EIO
    // The chip is blank and the check itself would end with 0, so the 1 comes from the log alone.
    // The operation's result must still reach standard output.
    EXPECT_EQ(rig.run({"--log=" + log, "-b"}), 1);
    EXPECT_EQ(rig.files.standard_output, "blank: all 2048 cells hold FF\n");
    EXPECT_EQ(rig.files.standard_error,
              "earom-sim: cannot write the log " + log + ": Input/output error; the run ends after this chip\n");
}

TEST(RunLog, ALoadFileRefusedBeforeAnyChipWritesNoLine) {
    const TempFolder folder;
    // The record's checksum is wrong: 01 + 00 + 00 + 00 + 01 is 02, whose two's complement is FE,
    // not FF. The file is refused while it is read, before any port access.
    const std::string file = folder.write("bad.hex", ":0100000001FF\n");
    const std::string log = (folder.path() / "run.jsonl").string();
    ProgramRig rig;
    rig.clear_records();
    EXPECT_EQ(rig.run({"--log=" + log, "-w", file}), 1);
    EXPECT_TRUE(rig.port.trace.empty());
    EXPECT_EQ(fakes::read_file(log), "");
}

TEST(RunLog, TextIsKeptAsUtf8WithControlCharactersEscapedAndStrayBytesReplaced) {
    batch::ChipOutcome outcome;
    // One name with each kind of byte: a valid two-byte UTF-8 letter that must stay, a newline, an
    // escape character, a quote and a backslash that must be escaped, and a lone FF, not valid
    // UTF-8, that must become U+FFFD (EF BF BD).
    outcome.file = "caf\xC3\xA9\n\x1B[2J\"\\\xFF.hex";
    outcome.message = "tab\there";
    // The values go in by position. The last one, 0, is the time in seconds since 1970, which
    // gives the date expected below.
    const batch::LogEntry entry{"earom", "1.0.0", std::string("/dev/parport1"), "write", 1, 0};
    const std::string line = batch::log_line(entry, outcome);
    ASSERT_EQ(line.back(), '\n');
    // The only raw newline is the one that ends the entry. A newline kept from the file name would
    // split the entry in two and break any reader that takes the log line by line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.find('\x1B'), std::string::npos);
    // The expected text is escaped twice, once for C++ and once for JSON: "\\n" here is a
    // backslash and an n in the log.
    EXPECT_NE(line.find("\"file\":\"caf\xC3\xA9\\n\\u001b[2J\\\"\\\\\xEF\xBF\xBD.hex\""), std::string::npos) << line;
    const json parsed = json::parse(line);
    EXPECT_EQ(parsed["time"], "1970-01-01T00:00:00Z");
    EXPECT_EQ(parsed["message"], "tab\there");
    EXPECT_EQ(parsed["programmer"], "/dev/parport1");
    EXPECT_EQ(parsed["file_sha1"], nullptr);  // the outcome had none
}

TEST(RunLog, TimesAndResults) {
    // A leap day in a century year, which is there only because 2000 divides by 400.
    EXPECT_EQ(batch::utc_time_text(951782400), "2000-02-29T00:00:00Z");
    // The last second of 2099. The number is above 2147483647, so seconds held in a signed 32-bit
    // value would not reach it.
    EXPECT_EQ(batch::utc_time_text(4102444799), "2099-12-31T23:59:59Z");
    EXPECT_STREQ(batch::result_of_status(0), "good");
    EXPECT_STREQ(batch::result_of_status(3), "differs");
    // Status 0 and 3 have words of their own; a fault (1) and a run ended by the break key (255)
    // both count as failed.
    EXPECT_STREQ(batch::result_of_status(1), "failed");
    EXPECT_STREQ(batch::result_of_status(255), "failed");
    const batch::LogEntry broken{"earom-sim", "1.0.0", std::nullopt, "fill", 255, 0};
    batch::ChipOutcome outcome;
    outcome.message = "^C";
    // The bare "^C" that the outcome carries is what a terminal shows; with status 255 the log
    // puts words in its place.
    EXPECT_EQ(json::parse(batch::log_line(broken, outcome))["message"], "ended by the break key");
}

}  // namespace

namespace {

// The ranking is not numeric: 0 is best, then 3, then 1, then 2, then the signal statuses and 255.
// A plain maximum would let a difference (3) hide a fault (1). Pairs such as 3, 1 and 1, 3 show
// that the order of the arguments does not matter.
TEST(BenchStatus, TheWorstOfTheChipsIsAFaultBeforeADifferenceAndASignalBeforeBoth) {
    struct Case {
        int a, b, worst;
    };
    const Case cases[] = {{0, 0, 0}, {0, 3, 3}, {3, 1, 1}, {1, 3, 1}, {1, 2, 2}, {2, 255, 255},
                          {143, 1, 143}, {3, 129, 129}, {0, 1, 1}, {255, 0, 255}};
    for (const Case& c : cases) EXPECT_EQ(worse_status(c.a, c.b), c.worst) << c.a << " " << c.b;
}

}  // namespace
