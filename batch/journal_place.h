// Where a run keeps the journal of its programmer, and what its records say
// of the run: made from the command line (app/journal_place_of.h) for each
// programmer a run reaches.
#pragma once

#include <optional>
#include <string>

namespace batch {

// What a journal is named after: the programmer's kind and its name.
enum class ProgrammerKind { device, io_base, chip_image };

struct JournalPlace {
    // false: --no-journal, or a new simulated chip (nothing of it outlives the run).
    bool kept = false;
    // $XDG_STATE_HOME/earom (~/.local/state/earom); empty where neither
    // XDG_STATE_HOME nor HOME is set.
    std::string folder;
    ProgrammerKind kind = ProgrammerKind::device;
    // The device or the chip image resolved (links followed), or the I/O base: "0x378".
    std::string programmer;
    // As the operator named it: "c.img", "/dev/parport0"; "a new chip".
    std::string shown_programmer;
    std::string version;
    std::optional<std::string> label;
};

}  // namespace batch
