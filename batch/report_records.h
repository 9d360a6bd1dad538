// A chip's events as framed records, as each child of a bench sends them to
// its parent on a pipe: a record is its length (4 bytes, little-endian, of
// what follows), the event's kind (1 byte, its place in batch::Event), then
// its fields in order: a number as 1, 4 or 8 bytes little-endian, a text as
// its length (4 bytes) and its bytes, the cells as their 2048 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "batch/report.h"

namespace batch {

// No record of this program comes near this (the longest, a dump's text, is
// under 10 KiB): a longer length is a stream gone wrong.
inline constexpr uint32_t LONGEST_RECORD = 1u << 20;

std::string record_of(const Event& event);

// Takes the bytes of a stream of records as they come.
class RecordReader {
public:
    void take(std::string_view bytes) { buffer_.append(bytes); }
    // The event of the next whole record; nothing while none is whole, or
    // once the stream is malformed (a length past LONGEST_RECORD, an unknown
    // kind, fields that do not fill their record exactly).
    std::optional<Event> next();
    bool malformed() const { return malformed_; }
    // Bytes of a record not yet whole (at the stream's end: a record cut off).
    bool holds_part() const { return !buffer_.empty(); }

private:
    std::string buffer_;
    bool malformed_ = false;
};

// The report of a bench's child: each event a record on the handle. A result
// that cannot be sent ends the run with status 1, as one that cannot be
// written does; any other event lost is let go.
class RecordWriter final : public Report {
public:
    explicit RecordWriter(int handle) : handle_(handle) {}
    void take(const Event& event) override;

private:
    int handle_;
};

}  // namespace batch
