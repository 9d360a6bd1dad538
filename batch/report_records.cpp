/*
 * Turns events into length-prefixed byte records and back, so that a report can cross a byte
 * stream between two processes. The each_field overloads list the fields of an event once, and
 * FieldWriter and FieldReader are both run over that list, which keeps the two directions in step.
 * record_of builds a record and RecordWriter sends it; RecordReader gathers bytes in pieces of
 * whatever size until a whole record can be decoded. The kind byte is the index in the Event
 * variant, so both ends must agree on the order of its alternatives.
 */
#include "batch/report_records.h"

#include <utility>

#include "seam/seam.h"

namespace batch {
namespace {

// Each event's fields, in the order of its record: one list for writing and reading.
template <class F> void each_field(ResultLine& e, F&& f) { f(e.text); }
template <class F> void each_field(ResultText& e, F&& f) { f(e.bytes); f(e.what); }
template <class F> void each_field(FaultLine& e, F&& f) { f(e.own_line); f(e.text); }
template <class F> void each_field(NoteLine& e, F&& f) { f(e.text); }
template <class F> void each_field(Progress& e, F&& f) { f(e.operation); f(e.done); f(e.total); f(e.elapsed_us); }
// Without fields the record is the kind byte alone: length 1, the least that next() accepts.
template <class F> void each_field(ProgressEnd&, F&&) {}
template <class F> void each_field(FileUsed& e, F&& f) { f(e.name); f(e.sha1); }
template <class F> void each_field(CellsKnown& e, F&& f) { f(e.cells); }
template <class F> void each_field(CellsWritten& e, F&& f) { f(e.count); }
template <class F> void each_field(CellsDiffering& e, F&& f) { f(e.count); }
template <class F> void each_field(UnstableCells& e, F&& f) { f(e.count); }
template <class F> void each_field(DryRun&, F&&) {}
template <class F> void each_field(ChipEnd& e, F&& f) { f(e.status); f(e.utc_seconds); }

// Goes through the unsigned type so that the shifts work on plain bits, low byte first: the
// int32_t -2 goes out as FE FF FF FF.
template <class Number> void put_number(std::string& out, Number value) {
    const auto bits = static_cast<std::make_unsigned_t<Number>>(value);
    for (size_t i = 0; i < sizeof(Number); ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

struct FieldWriter {
    std::string& out;
    void operator()(bool value) { put_number(out, static_cast<uint8_t>(value)); }
    void operator()(int value) { put_number(out, static_cast<int32_t>(value)); }
    void operator()(int64_t value) { put_number(out, value); }
    void operator()(uint64_t value) { put_number(out, value); }
    void operator()(const std::string& text) {
        put_number(out, static_cast<uint32_t>(text.size()));
        out += text;
    }
    void operator()(const ShownText& text) { (*this)(text.text()); }
    void operator()(const std::array<uint8_t, EAROM_CELLS>& cells) {
        out.append(reinterpret_cast<const char*>(cells.data()), cells.size());
    }
};

// A failure is sticky: ok only ever turns false, so the fields can all be read first and ok
// checked once at the end. rest is a view into the caller's bytes, which must stay unchanged while
// it is read.
struct FieldReader {
    std::string_view rest;
    bool ok = true;

    std::string_view take(size_t count) {
        if (count > rest.size()) {
            ok = false;
            return {};
        }
        const std::string_view bytes = rest.substr(0, count);
        rest.remove_prefix(count);
        return bytes;
    }
    template <class Number> Number number() {
        std::make_unsigned_t<Number> bits = 0;
        const std::string_view bytes = take(sizeof(Number));
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The step through uint8_t keeps a byte of 80h or more from being sign-extended over
            // the higher bits where char is signed.
            bits |= static_cast<std::make_unsigned_t<Number>>(static_cast<uint8_t>(bytes[i])) << (8 * i);
        }
        return static_cast<Number>(bits);
    }
    void operator()(bool& value) {
        const uint8_t byte = number<uint8_t>();
        ok = ok && byte <= 1;
        value = byte == 1;
    }
    void operator()(int& value) { value = number<int32_t>(); }
    void operator()(int64_t& value) { value = number<int64_t>(); }
    void operator()(uint64_t& value) { value = number<uint64_t>(); }
    void operator()(std::string& text) { text = std::string(take(number<uint32_t>())); }
    // The child's lines were made by this program's own writers: shown already.
    void operator()(ShownText& text) { text = ShownText::own(std::string(take(number<uint32_t>()))); }
    void operator()(std::array<uint8_t, EAROM_CELLS>& cells) {
        const std::string_view bytes = take(cells.size());
        // Runs over the bytes taken, not over the cells: after a short take the view is empty, and
        // nothing is read past its end.
        for (size_t i = 0; i < bytes.size(); ++i) cells[i] = static_cast<uint8_t>(bytes[i]);
    }
};

template <size_t Kind> Event read_event(FieldReader& reader) {
    std::variant_alternative_t<Kind, Event> event{};
    each_field(event, reader);
    return event;
}

// Makes a table whose entry k decodes alternative k, which turns a kind known only at run time
// into a type fixed at compile time.
template <size_t... Kinds> constexpr auto readers(std::index_sequence<Kinds...>) {
    return std::array<Event (*)(FieldReader&), sizeof...(Kinds)>{&read_event<Kinds>...};
}
constexpr auto READERS = readers(std::make_index_sequence<std::variant_size_v<Event>>());
static_assert(READERS.size() < 256, "an event's kind is one byte");

}  // namespace

std::string record_of(const Event& event) {
    // Four bytes are held free for the length, filled in once the fields are written. A ResultLine
    // with the text "OK" has 1 + 4 + 2 = 7 bytes after them, so the length is 7 and the record 11
    // bytes long.
    std::string record(4, '\0');
    record += static_cast<char>(event.index());
    // A copy, because each_field takes its event by non-const reference to serve the reader too.
    Event fields = event;
    std::visit([&](auto& e) { each_field(e, FieldWriter{record}); }, fields);
    const uint32_t length = static_cast<uint32_t>(record.size() - 4);
    for (size_t i = 0; i < 4; ++i) record[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return record;
}

std::optional<Event> RecordReader::next() {
    if (malformed_ || buffer_.size() < 4) return std::nullopt;
    FieldReader length_reader{buffer_};
    const uint32_t length = length_reader.number<uint32_t>();
    // Checked before waiting for the rest, so that a wild length is not waited for while the
    // buffer grows. Zero would leave no room for the kind, and length - 1 below would wrap.
    if (length == 0 || length > LONGEST_RECORD) {
        malformed_ = true;
        return std::nullopt;
    }
    if (buffer_.size() - 4 < length) return std::nullopt;
    const auto kind = static_cast<uint8_t>(buffer_[4]);
    FieldReader reader{std::string_view(buffer_).substr(5, length - 1)};
    if (kind >= READERS.size()) {
        malformed_ = true;
        return std::nullopt;
    }
    Event event = READERS[kind](reader);
    if (!reader.ok || !reader.rest.empty()) {
        malformed_ = true;
        return std::nullopt;
    }
    // Erased only now: reader looks into buffer_, while the event has its own copies of the texts.
    buffer_.erase(0, 4 + length);
    return event;
}

void RecordWriter::take(const Event& event) {
    const std::string record = record_of(event);
    const int error = FILE_WRITE(handle_, record.data(), static_cast<uint32_t>(record.size()));
    if (error != 0 && (std::holds_alternative<ResultLine>(event) || std::holds_alternative<ResultText>(event))) {
        END_PROGRAM(FAULT_STATUS);
    }
}

}  // namespace batch
