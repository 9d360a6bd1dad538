#include "app/journal_place_of.h"

#include <cerrno>

#include "app/command_line.h"
#include "hextext/hex_digits.h"
#include "seam/seam.h"

namespace app {
namespace {

// The path with its links followed; as given where it cannot be resolved.
std::string resolved(const std::string& path) {
    char final_path[FILE_PATH_CAPACITY];
    return FILE_FINAL_PATH(path.c_str(), final_path) == 0 ? std::string(final_path) : path;
}

std::string io_base_name(uint16_t base) { return "0x" + hex_digits(base, 3); }

}  // namespace

batch::JournalPlace journal_place_of(const CommandLine& line) {
    batch::JournalPlace place;
    place.folder = line.journal_folder;
    place.version = program_version();
    place.kept = !line.no_journal;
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
    PATH_KIND kind = PATH_KIND::OTHER;
    if (FILE_PATH_KIND(platform::DEFAULT_PORT_DEVICE, kind) != ENOENT) {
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
