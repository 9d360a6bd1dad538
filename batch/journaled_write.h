// Writes from the command line that can be undone. Every operation that
// writes cells (--write, --fill, --set, --undo, the line and cell tests)
// writes them inside one JournaledWrite:
//
//     JournaledWrite journal(settings, "nothing was written");  // open, locked, read
//     ... read the old value of each cell to be written ...
//     journal.begin({"fill", "00"}, cells);  // on the disk: only now may a write pulse come
//     for each cell: write it, read it back, then journal.written(cells done);
//     journal.complete();                    // on the disk
//
// A run that ends before complete() (a fault, the break key, SIGTERM) has
// its end marked by the destructor; one killed outright is found cut short by
// the next run on the programmer. Where the run keeps no journal
// (settings.journal.kept false: --no-journal, a new simulated chip) nothing
// is opened and every call does nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/journal_file.h"
#include "batch/journal_record.h"
#include "batch/operation_settings.h"

namespace batch {

class JournaledWrite {
public:
    // What the run's record says of it besides its cells.
    struct Run {
        std::string operation;                // the option's name: "fill"
        std::optional<std::string> argument;  // its value as given: "00"
        std::optional<std::string> file;      // the load file, with the SHA-1 of its bytes
        std::optional<std::string> file_sha1;
        std::optional<int> undoes;            // an undo: the run it puts back
        bool any_value = false;               // a cell may take several values (a test's patterns)

        static Run named(std::string operation, std::optional<std::string> argument = std::nullopt) {
            Run run;
            run.operation = std::move(operation);
            run.argument = std::move(argument);
            return run;
        }
    };

    // The journal opened and locked (see OpenJournal: a fault ends the run
    // before any cell is touched, its line ending with what_is_spared).
    JournaledWrite(const OperationSettings& settings, const char* what_is_spared);
    ~JournaledWrite();
    JournaledWrite(const JournaledWrite&) = delete;
    JournaledWrite& operator=(const JournaledWrite&) = delete;

    bool kept() const { return journal_.has_value(); }
    // The journal as the run found it (kept() only).
    const journal::Journal& journal() const { return journal_->journal(); }
    const std::string& path() const { return journal_->path(); }

    // The run's record appended and flushed to disk: each cell it writes, in
    // address order, with the value it holds now and the value the run
    // leaves in it. Where that fails the run ends with its fault line, no
    // cell written.
    void begin(const Run& run, std::vector<journal::Cell> cells);
    // count of the record's cells (in its order) written and read back.
    void written(int count);
    // The last cell written and read back: the run marked complete and
    // flushed to disk. left: the cells an undo left as they were.
    void complete(int left = 0);

private:
    const OperationSettings& settings_;
    std::optional<OpenJournal> journal_;
    int number_ = 0;
    int written_ = 0;
    bool begun_ = false;
    bool ended_ = false;
};

}  // namespace batch
