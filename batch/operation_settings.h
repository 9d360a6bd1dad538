// What every batch operation is told besides its own argument: how to name
// itself in messages, whether to show progress, how to read or write files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "batch/journal_place.h"
#include "image/load_file.h"
#include "seam/exit_status.h"
#include "seam/program_names.h"

namespace batch {

struct OperationSettings {
    std::string program_name = EAROM_PROGRAM_NAME;  // the "PROGRAM: " of fault lines
    bool quiet = false;                   // no progress line
    bool only_changed = false;            // write and fill: skip the cells that hold their value
    bool force = false;                   // read: replace an existing file
    bool dry_run = false;                 // write, fill, set: say what would be written; pulse nothing
    bool learn_every_cell = false;        // --log: write and verify read the cells the file does not give
    std::optional<image::FileFormat> format;  // otherwise from the name's extension, else as below
    // A settings file's format: for a file whose name's extension names none
    // (before the content is looked at; for --read before Intel hex).
    std::optional<image::FileFormat> default_format;
    uint64_t offset = 0;                      // the file's address of cell 0
    // The journal of the programmer: the old cells before every write.
    JournalPlace journal;
};

}  // namespace batch
