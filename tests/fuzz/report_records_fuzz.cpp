// Arbitrary bytes as a bench child's records: the reader takes whole
// records only, each event it gives written again is the very bytes it came
// from, and it never gives an event once the stream has gone wrong.
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/report_records.h"
#include "tests/fuzz/reference_model.h"

using reference::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string stream(reinterpret_cast<const char*>(data), size);
    // Fed in pieces whose size the first byte gives, as a pipe may cut them.
    const size_t piece = size > 0 ? size_t(data[0] % 17) + 1 : 1;
    batch::RecordReader reader;
    std::string written;
    for (size_t at = 0; at < size; at += piece) {
        reader.take(std::string_view(stream).substr(at, piece));
        while (const std::optional<batch::Event> event = reader.next()) {
            require(!reader.malformed(), "an event from a malformed stream");
            written += batch::record_of(*event);
        }
    }
    require(stream.compare(0, written.size(), written) == 0, "an event written again differs from its record");
    require(reader.malformed() || written.size() == size || reader.holds_part(), "bytes neither taken nor held");
    return 0;
}
