// The operations of the command line that move a chip image between a file
// and the chip: each checks its whole file before the chip is touched, writes
// plain lines (results on standard output, faults on standard error) and
// returns the exit status: 0 done, 1 a fatal fault, 3 the chip differs. The
// cells are reached through the routines the menu uses, so every write is
// read back, the ready wait keeps its limit and the break key ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/journaled_write.h"
#include "batch/operation_settings.h"
#include "image/chip_image.h"

namespace batch {

// file "-": standard output for read, standard input for write and verify.
// With settings.reads of two or more the chip is read that many times and the
// reads voted into the image (batch/whole_reads.h), status 3 where they
// differ; with settings.manifest its manifest FILE.json is written beside
// FILE (batch/read_manifest.h).
int read_chip(const OperationSettings& settings, const std::string& file);
int write_chip(const OperationSettings& settings, const std::string& file);
int verify_chip(const OperationSettings& settings, const std::string& file);
int blank_check(const OperationSettings& settings);
int fill_chip(const OperationSettings& settings, uint8_t value);
// "chip: sum16 XXXX, crc32 XXXXXXXX, sha1 X..." of the 2048 cells read
// (settings.reads times, as read_chip reads them).
int checksum_chip(const OperationSettings& settings);
// The same line for the image that file gives (FFh in the cells it does not
// give), named by file: the port is not touched at all.
int checksum_file(const OperationSettings& settings, const std::string& file);
// The 2048 cells as `hexdump -C` shows a raw image of them (settings.reads
// times read, the verdict on standard error).
int dump_chip(const OperationSettings& settings);
// --set: the values into the cells from address on (all within the chip).
int set_cells(const OperationSettings& settings, uint16_t address, const std::vector<uint8_t>& values);
// With settings.dry_run, write, fill and set pulse nothing: they check their
// input as they would, read the chip where --only-changed needs it, and say
// what they would write and about how long it would take.

// "4.1 s": a time to the tenth of a second, for a dry run's estimate.
ShownText seconds_text(uint64_t us);

// With --log (settings.learn_every_cell): the cells that known does not give
// read, so that the log has the whole chip after the operation; known holds
// the others.
void learn_every_cell(const OperationSettings& settings, const image::ChipImage& known);

// Writes value into the cell and reads it back; a cell that reads back
// otherwise ends the run with its fault line.
void write_and_read_back(int address, uint8_t value);

// The cells written in their order, each read back: their record journaled
// before the first write pulse, each cell marked when it is done, the run
// marked complete after the last (left: the cells an undo leaves as they
// are). Returns the count written.
int write_journaled_cells(const OperationSettings& settings, JournaledWrite& journal, const JournaledWrite::Run& run,
                          const std::vector<journal::Cell>& cells, const char* operation, int left = 0);

// How the fault line of a journal that cannot serve a write ends.
inline constexpr const char* NOTHING_WRITTEN_BESIDE_JOURNAL =
    "nothing was written (move the journal away to begin a new one, or give --no-journal)";

// How the fault line of a refused load file ends, for each operation that reads one.
inline constexpr const char* NOTHING_WRITTEN = "nothing was written";
inline constexpr const char* NOTHING_COMPARED = "nothing was compared";
inline constexpr const char* NO_CHECKSUM_MADE = "no checksum was made";
inline constexpr const char* NOTHING_IDENTIFIED = "nothing was identified";

// Reads and checks the load file before the first chip of the run (a fault
// ends the run with its line before any chip is touched); the operations
// take it from memory after that, however many chips they run on.
// what_is_spared ends a fault's line: "nothing was written".
void load_file_once(const OperationSettings& settings, const std::string& file, const char* what_is_spared);
void forget_loaded_file();
// The load file's image, as load_file_once read it (or reads it now).
image::ChipImage image_of_load_file(const OperationSettings& settings, const std::string& file,
                                    const char* what_is_spared);

}  // namespace batch
