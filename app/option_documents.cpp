#include "app/option_documents.h"

#include <sstream>

namespace app {
namespace {

// Every operation in the order of the table's rows that select them.
std::vector<batch::Operation> operations_in_order() {
    std::vector<batch::Operation> operations;
    for (const OptionRow& row : option_table()) {
        if (row.selects) operations.push_back(*row.selects);
        if (row.selects_with_argument) operations.push_back(*row.selects_with_argument);
    }
    return operations;
}

// The operations that "{fits}" or "{misfits}" stands for in the row's text:
// those it applies to, or those on the chip that it does not apply to.
std::vector<batch::Operation> operations_named_by(const OptionRow& row, const std::string& placeholder) {
    std::vector<batch::Operation> named;
    for (const batch::Operation operation : operations_in_order()) {
        const batch::OperationRow& properties = batch::operation_row(operation);
        const bool applies = row.fits.operation(properties);
        if (placeholder == "fits" ? applies : properties.reaches_port && !applies) named.push_back(operation);
    }
    return named;
}

// The text with each placeholder replaced by its operations, joined by join.
std::string filled_in(const OptionRow& row, const std::string& text,
                      std::string (*join)(const std::vector<batch::Operation>&)) {
    std::string out;
    size_t start = 0;
    for (size_t open; (open = text.find('{', start)) != std::string::npos;) {
        const size_t close = text.find('}', open);
        out += text.substr(start, open - start);
        out += join(operations_named_by(row, text.substr(open + 1, close - open - 1)));
        start = close + 1;
    }
    return out + text.substr(start);
}

std::string help_list(const std::vector<batch::Operation>& operations) {
    std::string list;
    for (const batch::Operation operation : operations) list += (list.empty() ? "" : ", ") + option_of(operation);
    return list;
}

}  // namespace

std::vector<std::string> help_lines(const OptionRow& row, size_t width) {
    std::vector<std::string> lines;
    std::istringstream given(filled_in(row, row.help, help_list));
    for (std::string given_line; std::getline(given, given_line);) {
        std::string line;
        std::istringstream words(given_line);
        for (std::string word; words >> word;) {
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace app
