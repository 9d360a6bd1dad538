// --manifest: FILE.json beside the FILE that --read wrote, saying what the
// backup is and whether it can be trusted. One JSON object; its fields, in
// this order:
//
//   program, version, time (UTC, ISO 8601), programmer (the --port or --chip
//   given, or null), label (--label, or null), reads (--reads), merge
//   ("majority", "and", "or"), file (FILE's name, without its folder),
//   format ("ihex", "srec", "bin"), file_sha1 (of FILE's bytes), sum16,
//   crc32, sha1 (of the 2048 cells, lower-case hexadecimal as --checksum
//   prints them), verdict ("stable": every read agreed; "unstable"), and
//   unstable_cells: for each cell that did not read the same every time, in
//   address order, its address, the values read with their counts (in the
//   order first read), the bits that changed, the value FILE holds and the
//   bits that had no majority (each a list of bit numbers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "batch/read_vote.h"
#include "image/load_file.h"

namespace batch {

struct ManifestFacts {
    std::string program;
    std::string version;
    std::optional<std::string> programmer;
    std::string label;  // empty for none
    int64_t utc_seconds = 0;
    std::string file;  // FILE's name as the manifest gives it
    image::FileFormat format = image::FileFormat::intel_hex;
    std::string file_sha1;
    ReadsVote vote;
};

// The manifest, indented, ended by a newline. Text is kept as UTF-8; a byte
// that is no UTF-8 becomes U+FFFD.
std::string manifest_text(const ManifestFacts& facts);

// The manifest's name for FILE: FILE.json.
std::string manifest_name(const std::string& file);

}  // namespace batch
