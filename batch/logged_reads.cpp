/*
 * Keeps the newest finished read of one label while the log is fed through it: each match
 * overwrites the last, so lines must come oldest first.
 */
#include "batch/logged_reads.h"

#include <nlohmann/json.hpp>

namespace batch {
namespace {

std::optional<std::string> text_field(const nlohmann::json& object, const char* name) {
    const auto field = object.find(name);
    if (field == object.end() || !field->is_string()) return std::nullopt;
    return field->get<std::string>();
}

}  // namespace

void LastLoggedRead::take(std::string_view line) {
    // Each line of the log is one object; the cheap test first, then the parse.
    if (line.find("\"read\"") == std::string_view::npos) return;
    // With exceptions off, a broken line parses to a discarded value, which is no object and so is
    // skipped.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) return;
    const auto operation = text_field(object, "operation");
    const auto label = text_field(object, "label");
    const auto chip_sha1 = text_field(object, "chip_sha1");
    const auto time = text_field(object, "time");
    // A null chip_sha1 is no string, so it counts as missing.
    if (operation != "read" || label != label_ || !chip_sha1 || !time) return;
    found_ = LoggedRead{*time, text_field(object, "file").value_or(""), text_field(object, "file_sha1").value_or(""),
                        *chip_sha1};
}

std::string minute_of(const std::string& time) {
    // Sixteen characters reach through the minutes, keeping both substr calls in range.
    if (time.size() < 16 || time[10] != 'T') return time;
    return time.substr(0, 10) + " " + time.substr(11, 5);
}

}  // namespace batch
