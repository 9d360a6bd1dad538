// The report of events: the records a bench's child sends its parent (every
// kind through and back, a stream cut anywhere, a stream gone wrong), what
// the parent shows of several chips on a terminal, and the events an
// operation reports of its chip (cells written before a fault).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "batch/bench_lines.h"
#include "batch/chip_operations.h"
#include "batch/chip_outcome.h"
#include "batch/report.h"
#include "batch/report_records.h"
#include "simulator/chip_fault_text.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;

namespace {

// Every field of an event as text, written here apart from the codec's own field lists.
std::string described(const batch::Event& event) {
    std::ostringstream out;
    // The variant index goes first because some kinds carry no fields and others print alike:
    // CellsWritten{2} and CellsDiffering{2} would both read as a bare 2 without it.
    out << event.index() << ":";
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            // Each test is an if constexpr inside a generic lambda, so a branch naming a field
            // such as e.text is dropped for kinds that lack it and the visitor still compiles. A
            // kind with no branch, such as ProgressEnd or DryRun, adds nothing after the index; a
            // new kind with fields needs a branch here, or a lost field would go unseen.
            if constexpr (std::is_same_v<E, batch::ResultLine>) out << e.text.text();
            if constexpr (std::is_same_v<E, batch::ResultText>) out << e.bytes << "|" << e.what;
            if constexpr (std::is_same_v<E, batch::FaultLine>) out << e.own_line << "|" << e.text.text();
            if constexpr (std::is_same_v<E, batch::NoteLine>) out << e.text.text();
            if constexpr (std::is_same_v<E, batch::Progress>) {
                out << e.operation << "|" << e.done << "|" << e.total << "|" << e.elapsed_us;
            }
            if constexpr (std::is_same_v<E, batch::FileUsed>) out << e.name << "|" << e.sha1;
            if constexpr (std::is_same_v<E, batch::CellsKnown>) {
                // The cast makes the stream print a number; a uint8_t would go out as a raw
                // character.
                for (const uint8_t cell : e.cells) out << int(cell) << ",";
            }
            if constexpr (std::is_same_v<E, batch::CellsWritten> || std::is_same_v<E, batch::CellsDiffering> ||
                          std::is_same_v<E, batch::UnstableCells>) {
                out << e.count;
            }
            if constexpr (std::is_same_v<E, batch::ChipEnd>) out << e.status << "|" << e.utc_seconds;
        },
        event);
    return out.str();
}

// The values are picked to break a careless codec: a zero byte inside a ResultText (hence its
// explicit length of 7), bytes above 0x7F, an elapsed time and an end time too large for 32 bits,
// and negative numbers. FaultLine stands twice, once for each value of its flag.
std::vector<batch::Event> one_of_each() {
    batch::CellsKnown known;
    // The step of 7 is odd, so any 256 cells in a row hold every byte value once, and a shifted or
    // swapped cell shows: cell 36 is 255, and cell 37 wraps from 262 to 6.
    for (size_t i = 0; i < known.cells.size(); ++i) known.cells[i] = uint8_t(i * 7 + 3);
    return {batch::ResultLine{ShownText("all 3 bytes match")},
            batch::ResultText{std::string("000 \x00\xFF\n", 7), "the dump"},
            batch::FaultLine{ShownText("cell 0x101 reads back 0x58, wrote 0x5A"), true},
            batch::FaultLine{ShownText("load.hex:3: a bad record"), false},
            batch::NoteLine{ShownText("cells 400-7FF repeat 000-3FF")},
            batch::Progress{"fill", 1024, 2048, 0x1'2345'6789ULL},
            batch::ProgressEnd{},
            batch::FileUsed{"d\xC3\xA9j\xC3\xA0.hex", std::string(40, 'a')},
            known,
            batch::CellsWritten{128},
            batch::CellsDiffering{-1},
            batch::UnstableCells{2048},
            batch::DryRun{},
            batch::ChipEnd{143, -86400LL * 365 * 3000}};
}

TEST(ReportRecords, EveryKindOfEventComesThroughWholeHoweverTheBytesAreCut) {
    const std::vector<batch::Event> events = one_of_each();
    // The one extra is the second FaultLine. A kind added to the variant fails here until a sample
    // of it joins the list.
    ASSERT_EQ(events.size(), std::variant_size_v<batch::Event> + 1) << "one of each kind";
    std::string stream;
    for (const batch::Event& event : events) stream += batch::record_of(event);
    // Pieces of 1 cut between all bytes, pieces of 3 fall at shifting places in the 4-byte
    // lengths, and the last size hands over the whole stream at once.
    for (const size_t piece : {size_t(1), size_t(3), size_t(4096), stream.size()}) {
        batch::RecordReader reader;
        std::vector<std::string> got;
        for (size_t at = 0; at < stream.size(); at += piece) {
            // One piece may complete several records or none, so the reader is drained after each
            // piece until next() gives nothing.
            reader.take(std::string_view(stream).substr(at, piece));
            while (const std::optional<batch::Event> event = reader.next()) got.push_back(described(*event));
        }
        // An empty next() can mean either that more bytes are needed or that the stream is bad, so
        // both states are asked for separately once the stream is used up.
        EXPECT_FALSE(reader.malformed()) << piece;
        EXPECT_FALSE(reader.holds_part()) << piece;
        ASSERT_EQ(got.size(), events.size()) << piece;
        for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(got[i], described(events[i])) << piece << " " << i;
    }
}

TEST(ReportRecords, AStreamGoneWrongIsMalformedAndACutOneHoldsAPart) {
    const std::string good = batch::record_of(batch::CellsWritten{5});  // 4 length, 1 kind, 4 count
    // The length goes low byte first and counts the kind and the fields but not itself: the good
    // record has length 5 and is 9 bytes long.
    const auto with_length = [](uint32_t length, const std::string& rest) {
        return std::string{char(length), char(length >> 8), char(length >> 16), char(length >> 24)} + rest;
    };
    // Apart from the two cut streams, each case breaks one rule. Kinds count from 0, so the
    // variant's size is the first unknown one. The short field has the kind and two of the count's
    // four bytes; the long text claims 9 bytes where none follow.
    struct Case {
        const char* name;
        std::string bytes;
        bool malformed;
        bool holds_part;
    } const cases[] = {
        {"a record cut off", good.substr(0, good.size() - 1), false, true},
        {"a length cut off", good.substr(0, 3), false, true},
        {"an empty record", with_length(0, ""), true, true},
        {"a length past the longest", with_length(batch::LONGEST_RECORD + 1, "x"), true, true},
        {"an unknown kind", with_length(1, std::string(1, char(std::variant_size_v<batch::Event>))), true, true},
        {"a field short of its record", with_length(3, good.substr(4, 3)), true, true},
        {"bytes past the fields", with_length(6, good.substr(4) + "x"), true, true},
        {"a text longer than its record", with_length(5, std::string("\0\x09\0\0\0", 5)), true, true},
        {"a flag neither 0 nor 1", with_length(6, std::string("\x02\x02\0\0\0\0", 6)), true, true},
    };
    for (const Case& c : cases) {
        batch::RecordReader reader;
        reader.take(c.bytes);
        EXPECT_FALSE(reader.next().has_value()) << c.name;
        EXPECT_EQ(reader.malformed(), c.malformed) << c.name;
        // A malformed stream also holds a part, since the refused bytes are never consumed.
        EXPECT_EQ(reader.holds_part(), c.holds_part) << c.name;
        // Nothing is taken from a malformed stream, even a good record after it.
        if (!c.malformed) continue;
        // Cut streams are skipped above because there the good record's first bytes would be taken
        // as the missing tail.
        reader.take(good);
        EXPECT_FALSE(reader.next().has_value()) << c.name;
    }
}

// The events of a run as they were reported, in order.
struct RecordedReport final : batch::Report {
    std::vector<std::string> events;
    void take(const batch::Event& event) override { events.push_back(described(event)); }
};

TEST(OperationEvents, AWriteStoppedByAFaultReportsTheCellsWrittenBeforeIt) {
    ProgramRig rig;
    simulator::FaultPlan plan;
    // The fault turns the 0x30 meant for cell 0x102 into 0x31. A value with its lowest bit already
    // set would read back right and hide it.
    ASSERT_EQ(simulator::add_fault(plan, "stuck:102:0:1"), "");
    simulator::apply_faults(plan, rig.programmer, 1);
    const fakes::TempFolder folder;
    const std::string file = folder.write("a.hex", fakes::hex_record(0x100, {0x10, 0x20, 0x30, 0x40}) + "\n" +
                                                       fakes::end_record() + "\n");
    RecordedReport recorded;
    batch::OperationSettings settings;
    settings.quiet = true;
    const int status = rig.call([&] {
        // The report is installed only for the length of this call, and the recorder outlives it.
        const batch::ReportInstalled installed(recorded);
        batch::write_chip(settings, file);
    });
    EXPECT_EQ(status, 1);
    // This must stop the test on failure, as n - 2 below would wrap around on a shorter list.
    ASSERT_GE(recorded.events.size(), 3u);
    const size_t n = recorded.events.size();
    // Cells 0x100 and 0x101 held their values; the faulty cell is not counted. The count comes
    // before the fault that ends the run.
    EXPECT_EQ(recorded.events[n - 2], described(batch::CellsWritten{2}));
    EXPECT_EQ(recorded.events[n - 1],
              described(batch::FaultLine{ShownText("cell 0x102 reads back 0x31, wrote 0x30"), true}));
}

// Several chips on a terminal: rows drawn by the codes given (here words in
// brackets), every line above the block, the block drawn again after it.
TEST(BenchLines, EachLineGoesAboveTheRowsWhichAreDrawnAgainBelowIt) {
    ProgramRig rig;
    const batch::ProgressRows rows{[](const std::vector<std::string>& texts) {
                                       std::string drawn = "[draw";
                                       for (const std::string& text : texts) drawn += "|" + text;
                                       return drawn + "]";
                                   },
                                   [] { return std::string("[erase]"); }};
    // The index given to take() is the place in this list. The second name holds an escape byte,
    // which must reach the terminal only as the four characters \x1B.
    batch::BenchLines lines({ShownName("c1.img"), ShownName("c\x1B.img")}, "earom-sim", rows);
    rig.call([&] {
        // 64 of 2048 cells is 3.1%, shown as 3%. At 64 cells a second the other 1984 take 31
        // seconds, hence 0:31 left.
        lines.take(0, batch::Progress{"fill", 64, 2048, 1'000'000});
        // With no cells done there is no rate to reckon from, so the time left shows as -:--.
        lines.take(1, batch::Progress{"fill", 0, 2048, 0});
        lines.take(1, batch::FaultLine{ShownText("cell 0x040 reads back 0x02, wrote 0x00"), true});
        lines.take(1, batch::ProgressEnd{});
        lines.take(0, batch::ResultLine{ShownText("filled 2048 cells with 00")});
        lines.take(0, batch::ProgressEnd{});
        lines.take(1, batch::FaultLine{ShownText("ended by signal 9 (KILL)"), false});
        lines.finish();
    });
    const std::string both = "[draw|c1.img: fill 64/2048 cells 3% 0:31 left|c\\x1B.img: fill 0/2048 cells 0% -:-- left]";
    const std::string first = "[draw|c1.img: fill 64/2048 cells 3% 0:31 left|c\\x1B.img: ]";
    // In order: a draw for each progress event, an erase and redraw around the fault line, a draw
    // with the second row emptied, then an erase and redraw around the result, though that goes to
    // standard output. When the last progress ends the block is erased for good, so the signal
    // line needs no erase. Only a fault flagged as the program's own line gets the earom-sim
    // prefix.
    EXPECT_EQ(rig.files.standard_error,
              "[draw|c1.img: fill 64/2048 cells 3% 0:31 left|c\\x1B.img: ]" + both + "[erase]" +
                  "c\\x1B.img: earom-sim: cell 0x040 reads back 0x02, wrote 0x00\n" + both + first + "[erase]" + first +
                  "[erase]" + "c\\x1B.img: ended by signal 9 (KILL)\n");
    EXPECT_EQ(rig.files.standard_output, "c1.img: filled 2048 cells with 00\n");
}

TEST(BenchLines, WithoutRowsNoProgressIsDrawnAndALostResultIsKept) {
    ProgramRig rig;
    // Writes to standard output fail with this error from here on.
    rig.files.standard_output_error = EPIPE;
    batch::BenchLines lines({ShownName("c1.img")}, "earom-sim", std::nullopt);
    rig.call([&] {
        lines.take(0, batch::Progress{"fill", 64, 2048, 1'000'000});
        lines.take(0, batch::ResultText{"00000000  ff ff\n*\n00000800\n", "the dump"});
        lines.take(0, batch::ProgressEnd{});
        lines.finish();
    });
    EXPECT_EQ(rig.files.standard_error, "");
    // The failed write stops nothing and prints nothing; the error is kept for the caller to ask
    // for after finish().
    EXPECT_EQ(lines.output_error(), EPIPE);
}

}  // namespace
