/*
 * Turns the outcome of a voted read into the text of one JSON object. The merged cells supply the
 * checksums and the votes supply the list of unstable cells, while the file's own hash and the
 * other facts are taken as the caller gives them. Nothing is written to disk here.
 */
#include "batch/read_manifest.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "batch/run_log.h"
#include "seam/hex_digits.h"
#include "image/checksums.h"

namespace batch {
namespace {

// Bit numbers in rising order, 0 being the lowest: 0x81 gives [0, 7], and 0 gives an empty list.
nlohmann::ordered_json bits_of(uint8_t bits) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int bit = 0; bit < 8; ++bit) {
        if ((bits & (1u << bit)) != 0) list.push_back(bit);
    }
    return list;
}

nlohmann::ordered_json text_or_null(const std::string& text) {
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

std::string manifest_name(const std::string& file) { return file + ".json"; }

std::string manifest_text(const ManifestFacts& facts) {
    // The sums are taken over the voted cells, not over any single read.
    image::ChipImage chip;
    chip.cells = facts.vote.cells;
    const image::Checksums sums = image::checksums_of(chip);
    char sum16[8];
    char crc32[12];
    std::snprintf(sum16, sizeof sum16, "%04x", unsigned{sums.sum16});
    std::snprintf(crc32, sizeof crc32, "%08x", unsigned{sums.crc32});

    nlohmann::ordered_json unstable = nlohmann::ordered_json::array();
    for (const UnstableCell& cell : facts.vote.unstable) {
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        for (const ValueCount& value : cell.values) {
            nlohmann::ordered_json entry;
            entry["value"] = hex_digits(value.value, 2);
            entry["count"] = value.count;
            values.push_back(entry);
        }
        nlohmann::ordered_json entry;
        entry["address"] = hex_digits(static_cast<unsigned>(cell.address), 3);
        entry["values"] = values;
        entry["bits"] = bits_of(cell.differing);
        entry["held"] = hex_digits(cell.held, 2);
        entry["no_majority_bits"] = bits_of(cell.tied);
        unstable.push_back(entry);
    }

    // ordered_json keeps keys in the order they are first assigned, so moving a line below changes
    // the field order of the output.
    nlohmann::ordered_json manifest;
    manifest["program"] = facts.program;
    manifest["version"] = facts.version;
    manifest["time"] = utc_time_text(facts.utc_seconds);
    manifest["programmer"] =
        facts.programmer ? nlohmann::ordered_json(*facts.programmer) : nlohmann::ordered_json(nullptr);
    manifest["label"] = text_or_null(facts.label);
    manifest["reads"] = facts.vote.reads;
    manifest["merge"] = merge_rule_name(facts.vote.rule);
    manifest["file"] = facts.file;
    manifest["format"] = image::format_name(facts.format);
    manifest["file_sha1"] = facts.file_sha1;
    manifest["sum16"] = sum16;
    manifest["crc32"] = crc32;
    manifest["sha1"] = sums.sha1;
    manifest["verdict"] = facts.vote.unstable.empty() ? "stable" : "unstable";
    manifest["unstable_cells"] = unstable;
    // The replace handler matters: with the library's default strict one, dump throws on a byte
    // that is not valid UTF-8, such as one in a label or file name.
    return manifest.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace batch
