/*
 * Works out from a parsed command line which programmer the run uses and what its journal is to be
 * called. The cases are tried in order and the first that fits returns: the simulator's chip
 * image, a named device, a given I/O base, then the default port. Two names are filled in:
 * programmer has its links followed, so that two paths to one file agree, while shown_programmer
 * keeps the words given where there are any.
 */
#include "app/journal_place_of.h"

#include "app/command_line.h"
#include "seam/hex_digits.h"
#include "seam/seam.h"

namespace app {
namespace {

// The path with its links followed; as given where it cannot be looked at.
std::string resolved(const std::string& path) {
    FILE_IDENTITY identity;
    return FILE_IDENTIFY(path.c_str(), identity) == 0 ? identity.final_path : path;
}

std::string io_base_name(uint16_t base) { return "0x" + hex_digits(base, 3); }

}  // namespace

batch::JournalPlace journal_place_of(const CommandLine& line) {
    batch::JournalPlace place;
    place.folder = line.journal_folder;
    place.version = program_version();
    place.kept = !line.no_journal;
    // An empty label leaves the one that JournalPlace starts with.
    if (!line.settings.label.empty()) place.label = line.settings.label;
    if (line.executable == Executable::earom_sim) {
        if (line.chip.empty()) {
            place.kept = false;
            place.shown_programmer = "a new chip";
            return place;
        }
        place.kind = batch::ProgrammerKind::chip_image;
        place.programmer = resolved(line.chip);
        place.shown_programmer = line.chip;
        return place;
    }
    const platform::PortRequest& port = line.port;
    // The kind is not set for a device, here or for the default one below: both keep
    // JournalPlace's initial kind.
    if (!port.device.empty()) {
        place.programmer = resolved(port.device);
        place.shown_programmer = line.port_words.empty() ? port.device : line.port_words.front();
        return place;
    }
    if (port.io_base != 0) {
        place.kind = batch::ProgrammerKind::io_base;
        place.programmer = io_base_name(port.io_base);
        place.shown_programmer = line.port_words.empty() ? place.programmer : line.port_words.front();
        return place;
    }
    // No --port: the ppdev device where its node exists, else direct I/O at 378h.
    FILE_IDENTITY device;
    // Direct I/O is chosen only when the look succeeds and finds nothing; a look that fails keeps
    // the device.
    if (FILE_IDENTIFY(platform::DEFAULT_PORT_DEVICE, device) != 0 || device.kind != FILE_KIND::NONE) {
        place.programmer = resolved(platform::DEFAULT_PORT_DEVICE);
        place.shown_programmer = platform::DEFAULT_PORT_DEVICE;
        return place;
    }
    place.kind = batch::ProgrammerKind::io_base;
    place.programmer = io_base_name(FIRST_PRINTER_PORT_BASE);
    place.shown_programmer = place.programmer;
    return place;
}

}  // namespace app
