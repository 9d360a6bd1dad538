// The journal's lines: before a run from the command line writes a cell, the
// cell's old value is in the programmer's journal and on the disk, so that
// the run can be undone (--undo) and a run cut short is found at the next
// start. This file turns the journal's values into its lines and its bytes
// back into values; journal_file.h reads and writes the file itself.
//
// One record a line (JSON Lines), each line
//     {"crc32":"XXXXXXXX","record":RECORD}
// where XXXXXXXX is the CRC-32 (lower-case hexadecimal) of RECORD's bytes
// exactly as they stand in the line. RECORD is one of:
//     {"kind":"run","run":N,"time":"2026-12-25T03:10:00Z","program":"earom",
//      "version":"1.0.0","programmer":"/dev/parport0","label":null,
//      "operation":"fill","argument":"00","file":null,"file_sha1":null,
//      "undoes":null,"any_value":false,"cells":"000:FF:00,001:FF:00"}
//         run N begins: each cell it writes, in address order, as ADDRESS:OLD:NEW
//         (upper-case hexadecimal); undoes names the run an undo puts back;
//         any_value: the run writes a cell several values (a test of the
//         chip, which puts back OLD itself), so whatever it holds other than
//         OLD is the run's
//     {"kind":"written","run":N,"cells":K}   K of run N's cells written and read back
//     {"kind":"stopped","run":N,"cells":K}   run N ended by a fault or a signal after K
//     {"kind":"complete","run":N,"left":L}   every cell of run N written and read back;
//                                            L cells that an undo left as they were
// A run's record is flushed to disk before its first write pulse, its end
// after its last read-back. Run numbers grow; a mark belongs to the newest run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seam/shown_text.h"

namespace batch::journal {

// One cell a run writes: what it held before, and what the run leaves in it.
struct Cell {
    uint16_t address = 0;
    uint8_t old_value = 0;
    uint8_t new_value = 0;
    bool operator==(const Cell&) const = default;
};

struct RunRecord {
    int number = 0;
    int64_t utc_seconds = 0;
    std::string program;
    std::string version;
    std::string programmer;           // the device, the I/O base or the chip image, resolved
    std::optional<std::string> label;
    std::string operation;            // the option's name: "write", "fill", "set", "undo"
    std::optional<std::string> argument;  // the option's value as given: "00", "1F0=00,3A"
    std::optional<std::string> file;      // the load file
    std::optional<std::string> file_sha1;
    std::optional<int> undoes;        // an undo: the run it puts back
    bool any_value = false;           // a cell may hold any value the run wrote (a test's patterns)
    std::vector<Cell> cells;          // in address order, each address once
    bool operator==(const RunRecord&) const = default;
};

enum class MarkKind { written, stopped, complete };

struct Mark {
    MarkKind kind = MarkKind::written;
    int run = 0;
    int cells = 0;  // written, stopped: the cells written and read back so far
    int left = 0;   // complete: the cells an undo left as they were
};

// The lines, each ended by its newline.
std::string run_line(const RunRecord& record);
std::string mark_line(const Mark& mark);

// How a run ended, as its journal knows it.
enum class RunEnd {
    cut_short,  // no end marked: killed, or the power failed
    stopped,    // a fault, the break key or a signal ended it
    complete,
};

struct JournaledRun {
    RunRecord record;
    RunEnd end = RunEnd::cut_short;
    int cells_written = 0;  // as the last mark says (all of them when complete)
    int left = 0;           // complete: the cells an undo left as they were
    int record_number = 0;  // the line of its record, from 1
    // Its lines as they stand in the file: the record, and the mark that
    // says how far it came (empty where none is written).
    std::string record_text;
    std::string last_mark_text;
};

struct Journal {
    std::vector<JournaledRun> runs;  // oldest first
    // The file ends in a line without its line end: what a run cut while it
    // appended leaves. Its run had not begun to write (a record reaches the
    // disk before the first write pulse); the next writer drops the piece.
    bool unfinished_tail = false;
    // The bytes of marks that a compacted journal would leave out.
    size_t spent_bytes = 0;
};

struct JournalReading {
    std::optional<Journal> journal;  // unset when damaged
    int damaged_record = 0;          // the line, from 1, that fails its checks
};

// Every whole line is checked (its CRC-32, its fields, the order of runs and
// marks); one that fails makes the whole journal damaged.
JournalReading read_journal(std::string_view bytes);

// The journal's text with only its newest `keep` runs, each with its record
// and the one mark that says how far it came: what a pruned journal holds.
std::string compacted_text(const Journal& journal, size_t keep);

// "--fill=00", "--write=counter.hex", "--undo": the run as its command line named it.
ShownText operation_words(const RunRecord& record);

}  // namespace batch::journal
