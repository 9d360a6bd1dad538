// A programmer's journal on the disk: one file per programmer in the
// journal's folder, named after the programmer, made by the first run that
// writes cells there. A run that writes cells holds it locked alone from
// before its first read of the chip to its end; a run that only looks at it
// (--history, the first line of every run) takes a shared lock, and passes a
// journal in use by another run over.
//
// The file is only ever appended to, except when a run finds it full (100
// runs), holding spent marks, or ending in a piece of a line: then the run
// writes the journal it keeps into a replacement file, flushes it to disk and
// renames it over the old one before it appends anything. A power cut at any
// moment leaves either journal whole.
#pragma once

#include <cstddef>
#include <string>

#include "batch/journal_record.h"
#include "batch/operation_settings.h"

namespace batch {

// The most runs a journal keeps; a run that finds it full drops the oldest.
inline constexpr size_t JOURNAL_RUNS_KEPT = 100;
// A journal holding more spent marks than this is written again without them.
inline constexpr size_t JOURNAL_SPENT_BYTES = 1u << 20;
// No journal of 100 runs comes near this; a larger file is not one.
inline constexpr size_t LARGEST_JOURNAL = 64u << 20;

// The journal's name in the folder: the programmer's kind, then its name with
// every byte but letters, digits, '.', '_' and '+' escaped ('/' as '-', any
// other as %XX), so that two programmers never share a journal:
// "device-dev-parport0.journal", "io-0x378.journal", "chip-home-me-c.img.journal".
std::string journal_file_name(ProgrammerKind kind, const std::string& programmer);
// The folder and the name.
std::string journal_path(const JournalPlace& place);

// "cannot keep the journal in DIR: REASON; give --no-journal to write without one".
ShownText journal_fault(const JournalPlace& place, const ShownText& reason);

// The journal as a run that only looks at it finds it.
struct JournalLook {
    enum class State { none, in_use, unreadable, damaged, read };
    State state = State::none;  // none: not kept, or no file yet
    journal::Journal journal;
    int damaged_record = 0;  // damaged: the line that fails its checks
    int error = 0;           // unreadable: the error number
};
JournalLook look_at_journal(const JournalPlace& place);

// The journal of a run that writes cells, open and locked for it alone.
class OpenJournal {
public:
    // Makes the folder, opens the journal (making it where there is none) and
    // locks it, then reads it whole, tidied where it must be (see above).
    // Where any of that fails, or the journal is damaged, the run ends with
    // its fault line (through END_PROGRAM), before any cell is read or
    // written; what_is_spared ends the line of a damaged one ("nothing undone").
    OpenJournal(const OperationSettings& settings, const char* what_is_spared);
    ~OpenJournal();
    OpenJournal(const OpenJournal&) = delete;
    OpenJournal& operator=(const OpenJournal&) = delete;

    const journal::Journal& journal() const { return journal_; }
    int next_run_number() const;
    const std::string& path() const { return path_; }

    // Appends the line, flushed to disk when flush is set: 0, or the error
    // that stopped it. After one failure nothing more is appended (a piece
    // of the line may stand at the end, which the next writer drops).
    int append(const std::string& line, bool flush);
    int failure() const { return failure_; }

private:
    // 0, or the fault's reason; the journal read into journal_.
    int open_and_lock(bool& in_use);
    int read_journal_text(std::string& text);
    // The journal kept (newest runs, no spent marks, no piece of a line)
    // through a replacement file renamed over the old one: 0 or the error.
    int write_again(size_t keep);
    void close();

    std::string path_;
    int handle_ = -1;
    journal::Journal journal_;
    int failure_ = 0;
};

}  // namespace batch
