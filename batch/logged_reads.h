// The reads --log has written, as --identify looks back at them: the last
// read of a chip of the same --label that ended well (its chip_sha1 set).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace batch {

struct LoggedRead {
    std::string time;  // as the log has it: "2026-12-20T03:10:00Z"
    std::string file;  // the file it wrote
    std::string file_sha1;
    std::string chip_sha1;
};

// Fed the log's lines one by one (a line that is no JSON object, or not such
// a read, is passed over); keeps the last read of label.
class LastLoggedRead {
public:
    explicit LastLoggedRead(std::string label) : label_(std::move(label)) {}
    void take(std::string_view line);
    const std::optional<LoggedRead>& found() const { return found_; }

private:
    std::string label_;
    std::optional<LoggedRead> found_;
};

// "2026-12-20 03:10" for "2026-12-20T03:10:00Z"; the text as it is otherwise.
std::string minute_of(const std::string& time);

}  // namespace batch
