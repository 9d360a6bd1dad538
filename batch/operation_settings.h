// What every batch operation is told besides its own argument: whether to
// show progress, how to read or write files, who reads for a manifest. (The
// program's name in its lines is the report's: report_lines.h.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/journal_place.h"
#include "image/load_file.h"
#include "seam/exit_status.h"

namespace batch {
// How several reads of a cell become one value (batch/read_vote.h).
enum class MergeRule { majority, and_of_reads, or_of_reads };
}  // namespace batch

namespace batch {

struct OperationSettings {
    bool quiet = false;                   // no progress line
    bool only_changed = false;            // write and fill: skip the cells that hold their value
    bool force = false;                   // read: replace an existing file
    bool dry_run = false;                 // write, fill, set: say what would be written; pulse nothing
    bool yes = false;                     // --yes: the cost of --cell-test taken without a question
    bool learn_every_cell = false;        // --log: write and verify read the cells the file does not give
    std::optional<image::FileFormat> format;  // otherwise from the name's extension, else as below
    // A settings file's format: for a file whose name's extension names none
    // (before the content is looked at; for --read before Intel hex).
    std::optional<image::FileFormat> default_format;
    uint64_t offset = 0;                      // the file's address of cell 0
    // --reads and --merge: whole reads of the chip voted into one image
    // (read, checksum, dump, identify).
    int reads = 1;
    MergeRule merge = MergeRule::majority;
    bool manifest = false;  // --manifest: --read writes FILE.json beside FILE
    std::string label;      // --label: the chip's name in the manifest and the log; empty for none
    // Who reads, as a manifest names them: set for the run.
    std::string program_name;
    std::string version;
    std::optional<std::string> programmer;  // the --chip or --port given; none for the default
    std::string log;  // --log, for --identify to look back at the last read of its --label
    // --identify: the folders of the known images, in the order they are searched.
    std::vector<std::string> known_folders;
    // The journal of the programmer: the old cells before every write.
    JournalPlace journal;
};

}  // namespace batch
