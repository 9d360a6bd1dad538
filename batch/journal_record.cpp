/*
 * Turns run records and marks into lines of JSON, each carrying a checksum, and turns a journal's
 * bytes back into values. Writing goes from run_line or mark_line through line_of, which wraps the
 * record with its CRC-32. Reading goes line by line from read_journal: record_of_line checks the
 * bytes, then take_record checks the fields and their place after the lines before. Each accepted
 * line is also kept as text, so compacted_text can copy runs without encoding them again. Writer
 * and reader must agree on every key, digit case and separator, since a line that differs makes
 * the whole journal count as damaged.
 */
#include "batch/journal_record.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "batch/run_log.h"
#include "seam/hex_digits.h"
#include "image/checksums.h"
#include "seam/chip_geometry.h"

namespace batch::journal {
namespace {

using Json = nlohmann::ordered_json;

// The wrapper is compared byte for byte on reading, not parsed as JSON, so the record inside is at
// hand exactly as it was checksummed. Added spaces or reordered keys would make a line fail.
constexpr std::string_view LINE_START = "{\"crc32\":\"";
constexpr std::string_view RECORD_KEY = "\",\"record\":";
constexpr size_t CRC_DIGITS = 8;
// "AAA:OO:NN"
constexpr size_t CELL_TEXT = 9;

std::string crc_text(uint32_t crc) {
    char text[CRC_DIGITS + 1];
    // Padded with zeros to eight lower-case digits: record_of_line compares this text, not the
    // number, so the same sum in upper case is refused.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
    return text;
}

// The dump has no indentation and JSON escapes line breaks inside strings, so a record holds no
// raw newline and read_journal can split on it. The sum is taken after bad UTF-8 is replaced, over
// the bytes that are really written.
std::string line_of(const Json& record) {
    // Names that are no UTF-8 are kept readable (U+FFFD), as the log keeps them.
    const std::string inner = record.dump(-1, ' ', false, Json::error_handler_t::replace);
    return std::string(LINE_START) + crc_text(image::crc32_of(inner)) + std::string(RECORD_KEY) + inner + "}\n";
}

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string cells_text(const std::vector<Cell>& cells) {
    std::string text;
    text.reserve(cells.size() * (CELL_TEXT + 1));
    // The comma goes before each cell but the first, so n cells take 10n - 1 characters and no
    // cells give an empty text. cells_of relies on that length.
    for (const Cell& cell : cells) {
        if (!text.empty()) text += ',';
        text += hex_digits(cell.address, 3) + ':' + hex_digits(cell.old_value, 2) + ':' + hex_digits(cell.new_value, 2);
    }
    return text;
}

const char* kind_name(MarkKind kind) {
    switch (kind) {
        case MarkKind::written: return "written";
        case MarkKind::stopped: return "stopped";
        case MarkKind::complete: return "complete";
    }
    return "";
}

// ---- reading ----

// Upper-case digits only, as the writer writes them.
std::optional<unsigned> strict_hex(std::string_view digits) {
    // Empty input would give 0, but cells_of passes two or three digits, so the value stays within
    // 0xFFF. "1F0" goes 1, 31, 496.
    unsigned value = 0;
    for (const char c : digits) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(hex_digit_value(c));
    }
    return value;
}

std::optional<std::vector<Cell>> cells_of(const std::string& text) {
    std::vector<Cell> cells;
    if (text.empty()) return cells;
    // Adding one stands in for the comma that the last cell lacks: "000:FF:00,001:FF:00" has 19
    // characters, and 20 / 10 gives 2 cells. Once this holds, each substr below yields nine whole
    // characters.
    if ((text.size() + 1) % (CELL_TEXT + 1) != 0) return std::nullopt;
    const size_t count = (text.size() + 1) / (CELL_TEXT + 1);
    if (count > static_cast<size_t>(EAROM_CELLS)) return std::nullopt;
    cells.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view cell = std::string_view(text).substr(i * (CELL_TEXT + 1), CELL_TEXT);
        // The last cell has no comma after it, so it is left out of this test.
        if (i + 1 < count && text[i * (CELL_TEXT + 1) + CELL_TEXT] != ',') return std::nullopt;
        if (cell[3] != ':' || cell[6] != ':') return std::nullopt;
        const auto address = strict_hex(cell.substr(0, 3));
        const auto old_value = strict_hex(cell.substr(4, 2));
        const auto new_value = strict_hex(cell.substr(7, 2));
        if (!address || !old_value || !new_value || *address >= static_cast<unsigned>(EAROM_CELLS)) {
            return std::nullopt;
        }
        // Addresses must rise strictly, which refuses duplicates as well as wrong order and keeps
        // the promise RunRecord makes for its cells.
        if (!cells.empty() && *address <= cells.back().address) return std::nullopt;
        cells.push_back({static_cast<uint16_t>(*address), static_cast<uint8_t>(*old_value),
                         static_cast<uint8_t>(*new_value)});
    }
    return cells;
}

// "2026-12-25T03:10:00Z" as the log writes it, and nothing else.
std::optional<int64_t> utc_seconds_of(const std::string& text) {
    if (text.size() != 20) return std::nullopt;
    int year = 0;
    unsigned month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    char zone = 0;
    // All seven conversions must succeed. The last takes whatever character stands in the zone's
    // place; the round trip below is what insists on the right one.
    if (std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u%c", &year, &month, &day, &hours, &minutes, &seconds,
                    &zone) != 7) {
        return std::nullopt;
    }
    using namespace std::chrono;
    // Refuses days the month does not have, such as 30 February, before sys_days counts with them.
    const year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    // Whole days since 1970 plus the time of day: 1970-01-02T00:01:05Z gives 86400 + 60 + 5 =
    // 86465.
    const int64_t utc = sys_days{date}.time_since_epoch().count() * 86400LL + hours * 3600 + minutes * 60 + seconds;
    // The round trip refuses what sscanf lets pass (blanks, signs).
    if (utc_time_text(utc) != text) return std::nullopt;
    return utc;
}

// Both limits are inclusive and are tested on the 64-bit value, before it is narrowed to int. A
// number with a fraction part, even 3.0, is no integer here and is refused.
std::optional<int> count_field(const Json& record, const char* key, int64_t least, int64_t most) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number_integer()) return std::nullopt;
    const int64_t value = found->get<int64_t>();
    if (value < least || value > most) return std::nullopt;
    return static_cast<int>(value);
}

bool text_field(const Json& record, const char* key, std::string& into) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string()) return false;
    into = found->get<std::string>();
    return true;
}

// A missing key is an error while null means no value, so a record that lost a field is not taken
// for one that left it empty.
bool text_or_null_field(const Json& record, const char* key, std::optional<std::string>& into) {
    const auto found = record.find(key);
    if (found == record.end()) return false;
    if (found->is_null()) {
        into.reset();
        return true;
    }
    if (!found->is_string()) return false;
    into = found->get<std::string>();
    return true;
}

constexpr int64_t MOST_RUN_NUMBER = 0x7FFFFFFF;

std::optional<RunRecord> run_record_of(const Json& record) {
    RunRecord run;
    const auto number = count_field(record, "run", 1, MOST_RUN_NUMBER);
    if (!number) return std::nullopt;
    run.number = *number;
    std::string time;
    if (!text_field(record, "time", time)) return std::nullopt;
    const auto utc = utc_seconds_of(time);
    if (!utc) return std::nullopt;
    run.utc_seconds = *utc;
    std::string cells;
    if (!text_field(record, "program", run.program) || !text_field(record, "version", run.version) ||
        !text_field(record, "programmer", run.programmer) || !text_or_null_field(record, "label", run.label) ||
        !text_field(record, "operation", run.operation) || run.operation.empty() ||
        !text_or_null_field(record, "argument", run.argument) || !text_or_null_field(record, "file", run.file) ||
        !text_or_null_field(record, "file_sha1", run.file_sha1) || !text_field(record, "cells", cells)) {
        return std::nullopt;
    }
    const auto undoes = record.find("undoes");
    if (undoes == record.end()) return std::nullopt;
    if (!undoes->is_null()) {
        // An undo can name a lower run number than its own and no other. For run 1 the range is 1
        // to 0, so nothing passes.
        const auto target = count_field(record, "undoes", 1, run.number - 1);
        if (!target) return std::nullopt;
        run.undoes = *target;
    }
    const auto any_value = record.find("any_value");
    if (any_value == record.end() || !any_value->is_boolean()) return std::nullopt;
    run.any_value = any_value->get<bool>();
    auto decoded = cells_of(cells);
    if (!decoded) return std::nullopt;
    run.cells = std::move(*decoded);
    return run;
}

// The record of a line that passes its CRC-32, or null.
std::optional<Json> record_of_line(std::string_view line) {
    // The shortest length let through is 10 + 8 + 11 + 1 = 30 characters, which keeps every substr
    // below within the line.
    if (line.size() < LINE_START.size() + CRC_DIGITS + RECORD_KEY.size() + 1) return std::nullopt;
    if (line.substr(0, LINE_START.size()) != LINE_START) return std::nullopt;
    const std::string_view crc = line.substr(LINE_START.size(), CRC_DIGITS);
    if (line.substr(LINE_START.size() + CRC_DIGITS, RECORD_KEY.size()) != RECORD_KEY || line.back() != '}') {
        return std::nullopt;
    }
    const size_t inner_start = LINE_START.size() + CRC_DIGITS + RECORD_KEY.size();
    // Drops the closing brace of the wrapper, leaving the bytes that line_of took the sum over.
    const std::string_view inner = line.substr(inner_start, line.size() - inner_start - 1);
    if (crc_text(image::crc32_of(inner)) != crc) return std::nullopt;
    // Parsing is told not to throw; bad JSON comes back as a discarded value and is refused like a
    // wrong sum.
    Json record = Json::parse(inner, nullptr, false);
    if (record.is_discarded() || !record.is_object()) return std::nullopt;
    return record;
}

// Takes one checked line into the journal; false where it does not fit there.
bool take_record(Journal& journal, const Json& record, std::string_view line, int line_number) {
    std::string kind;
    if (!text_field(record, "kind", kind)) return false;
    if (kind == "run") {
        auto run = run_record_of(record);
        if (!run) return false;
        // Numbers must grow but may skip, and the first may be above 1, as in a journal whose
        // older runs were pruned.
        if (!journal.runs.empty() && run->number <= journal.runs.back().record.number) return false;
        // A new entry starts as cut_short with no cells written; later marks change that, so a run
        // without an end mark keeps it.
        JournaledRun entry;
        entry.record = std::move(*run);
        entry.record_number = line_number;
        entry.record_text = std::string(line) + "\n";
        journal.runs.push_back(std::move(entry));
        return true;
    }
    if (journal.runs.empty()) return false;
    JournaledRun& run = journal.runs.back();
    const auto number = count_field(record, "run", 1, MOST_RUN_NUMBER);
    // A mark must name the newest run, and that run must not have ended: after stopped or
    // complete, the next line has to begin another run.
    if (!number || *number != run.record.number || run.end != RunEnd::cut_short) return false;
    const int total = static_cast<int>(run.record.cells.size());
    if (kind == "complete") {
        // Limited by the size of the chip rather than by total, because the cells an undo leaves
        // alone need not be in its record.
        const auto left = count_field(record, "left", 0, EAROM_CELLS);
        if (!left) return false;
        run.end = RunEnd::complete;
        run.cells_written = total;
        run.left = *left;
    } else if (kind == "written" || kind == "stopped") {
        // The lower limit is the count so far, so progress cannot go back: after 5 of 8 cells, a
        // mark of 3 is refused while stopped at 5 is accepted.
        const auto cells = count_field(record, "cells", run.cells_written, total);
        if (!cells) return false;
        run.cells_written = *cells;
        if (kind == "stopped") run.end = RunEnd::stopped;
    } else {
        return false;
    }
    // A written mark that a later mark of its run replaces is spent.
    if (!run.last_mark_text.empty()) journal.spent_bytes += run.last_mark_text.size();
    // One mark is kept for each run. With two written marks and then complete, the first two count
    // as spent and complete stays.
    run.last_mark_text = std::string(line) + "\n";
    return true;
}

}  // namespace

// Fields without a value are written as null, not left out, because run_record_of refuses a
// missing key. The keys keep the order they are set in here.
std::string run_line(const RunRecord& record) {
    Json line;
    line["kind"] = "run";
    line["run"] = record.number;
    line["time"] = utc_time_text(record.utc_seconds);
    line["program"] = record.program;
    line["version"] = record.version;
    line["programmer"] = record.programmer;
    line["label"] = text_or_null(record.label);
    line["operation"] = record.operation;
    line["argument"] = text_or_null(record.argument);
    line["file"] = text_or_null(record.file);
    line["file_sha1"] = text_or_null(record.file_sha1);
    line["undoes"] = record.undoes ? Json(*record.undoes) : Json(nullptr);
    line["any_value"] = record.any_value;
    line["cells"] = cells_text(record.cells);
    return line_of(line);
}

std::string mark_line(const Mark& mark) {
    Json line;
    line["kind"] = kind_name(mark.kind);
    line["run"] = mark.run;
    // A complete mark carries no cell count: the reader takes it from the size of the run's own
    // record.
    if (mark.kind == MarkKind::complete) {
        line["left"] = mark.left;
    } else {
        line["cells"] = mark.cells;
    }
    return line_of(line);
}

JournalReading read_journal(std::string_view bytes) {
    JournalReading reading;
    // Filled apart from the result and moved there after the last line passes, so a damaged
    // journal hands out no partial runs. Empty input gives an empty journal, not a damaged one.
    Journal journal;
    int line_number = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        // A last piece without its newline is noted but not checked, so an append cut short does
        // not make the journal damaged.
        if (end == std::string_view::npos) {
            journal.unfinished_tail = true;
            break;
        }
        ++line_number;
        const std::string_view line = bytes.substr(start, end - start);
        const auto record = record_of_line(line);
        if (!record || !take_record(journal, *record, line, line_number)) {
            reading.damaged_record = line_number;
            return reading;
        }
        start = end + 1;
    }
    reading.journal = std::move(journal);
    return reading;
}

std::string compacted_text(const Journal& journal, size_t keep) {
    std::string text;
    // With 5 runs and keep 2, copying starts at index 3. The comparison comes first because the
    // unsigned subtraction would wrap when there are fewer runs than keep.
    const size_t first = journal.runs.size() > keep ? journal.runs.size() - keep : 0;
    for (size_t i = first; i < journal.runs.size(); ++i) {
        text += journal.runs[i].record_text;
        text += journal.runs[i].last_mark_text;
    }
    return text;
}

ShownText operation_words(const RunRecord& record) {
    // The operation is read from the journal's file: shown as any name from outside.
    ShownText words = "--" + ShownName(record.operation);
    // The argument goes before the file where a record has both; with neither, the bare option is
    // shown.
    if (record.argument) return words + "=" + ShownName(*record.argument);
    if (record.file) return words + "=" + ShownName(*record.file);
    return words;
}

}  // namespace batch::journal
