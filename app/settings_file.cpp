#include "app/settings_file.h"

#include <cstring>

#include "app/command_line.h"
#include "app/option_table.h"
#include "seam/quoted_word.h"

namespace app {
namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

const OptionRow* setting_named(const std::string& name) {
    for (const OptionRow& row : option_table()) {
        if (row.settings_default && name == row.name) return &row;
    }
    return nullptr;
}

std::string setting_names() {
    std::string names;
    for (const OptionRow& row : option_table()) {
        if (row.settings_default) names += std::string(names.empty() ? "" : ", ") + row.name;
    }
    return names;
}

bool given(const std::vector<std::string>& names, const char* name) {
    for (const std::string& given_name : names) {
        if (given_name == name) return true;
    }
    return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where a comment starts in text from position from on: a '#' at the start
// of the line or after a blank (so that "lot#1.log" keeps its '#').
size_t comment_start(const std::string& text, size_t from) {
    for (size_t at = from; at < text.size(); ++at) {
        if (text[at] == '#' && (at == 0 || is_blank(text[at - 1]))) return at;
    }
    return std::string::npos;
}

// A value in double quotes, from just after its opening quote: its text with
// \" and \\ taken as the characters they stand for; "" with a fault when
// the quote is not closed or text other than a comment follows it.
std::string quoted_value(const std::string& text, size_t at, std::string& fault) {
    std::string value;
    for (; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) ++at;
        value += text[at];
    }
    if (at == text.size()) {
        fault = "has a quote that is not closed";
        return "";
    }
    const std::string after = trimmed(text.substr(at + 1));
    if (!after.empty() && after[0] != '#') fault = "has text after its closing quote";
    return value;
}

// The fault of one line ("" when it is good); takes its default when it applies.
std::string take_line(CommandLine& line, const std::string& text, const ShownText& place,
                      std::vector<std::string>& named_here) {
    const size_t comment = comment_start(text, 0);
    const size_t equals = text.find('=');
    const bool has_value = equals != std::string::npos && equals < comment;
    const std::string name = trimmed(text.substr(0, has_value ? equals : comment));
    const OptionRow* row = setting_named(name);
    if (row == nullptr) return "unknown setting " + quoted_word(name) + " (the settings: " + setting_names() + ")";
    const std::string setting = "setting '" + name + "' ";
    std::string value;
    if (has_value) {
        const size_t first = text.find_first_not_of(" \t", equals + 1);
        if (first != std::string::npos && text[first] == '"') {
            std::string fault;
            value = quoted_value(text, first + 1, fault);
            if (!fault.empty()) return setting + fault;
        } else {
            value = trimmed(text.substr(equals + 1, comment_start(text, equals + 1) - (equals + 1)));
        }
    }
    if (given(named_here, row->name)) return setting + "given twice";
    named_here.emplace_back(row->name);
    if (row->argument == Argument::none && has_value) return setting + "takes no value";
    if (row->argument == Argument::required && value.empty()) {
        return setting + "needs a value (" + row->argument_name + ")";
    }
    // Checked on a copy, so that a value is judged even where it does not apply.
    CommandLine checked = line;
    if (const auto take = row->take_default != nullptr ? row->take_default : row->take) {
        const std::string fault = take(checked, value.c_str());
        if (!fault.empty()) return setting + fault;
    }
    const bool applies = taken_by(*row, line.executable) && fits(*row, run_of_line(line));
    if (applies && !given(line.given_options, row->name)) {
        // What the whole run cannot take is refused, as on the command line.
        const std::string misfit = whole_run_misfit(checked, row->name);
        if (!misfit.empty()) return setting + misfit;
        line = checked;
        line.given_options.emplace_back(row->name);
        line.taken_settings.push_back({row->name, place});
    }
    return "";
}

void refuse(CommandLine& line, const ShownText& fault) {
    line.action = Action::usage_error;
    line.usage_error = fault;
    line.usage_error_in_file = true;
}

}  // namespace

std::vector<std::string> settings_paths(const CommandLine& line, const std::string& config_home,
                                        const std::string& system_file) {
    if (line.no_config) return {};
    if (!line.config_file.empty()) return {line.config_file};
    std::vector<std::string> paths;
    if (!config_home.empty()) paths.push_back(config_home + "/earom/earom.conf");
    if (!system_file.empty()) paths.push_back(system_file);
    return paths;
}

void apply_settings(CommandLine& line, const std::vector<SettingsText>& files) {
    if (line.action == Action::usage_error) return;
    // The command line's options, and then each file's, are taken before a
    // less important file's.
    for (const SettingsText& file : files) {
        line.settings_files.push_back(file.path + (file.found ? " (read)" : " (not found)"));
        if (!file.found && line.config_file.empty()) continue;
        if (!file.found || !file.failure.empty()) {
            refuse(line, ShownName(file.path) + ": cannot read the settings: " +
                             (file.found ? file.failure.c_str() : "No such file or directory"));
            return;
        }
        line.settings_read.push_back(file.path);
        std::vector<std::string> named_here;
        size_t start = 0;
        for (int number = 1; start < file.text.size(); ++number) {
            size_t end = file.text.find('\n', start);
            if (end == std::string::npos) end = file.text.size();
            std::string text = trimmed(file.text.substr(start, end - start));
            // A UTF-8 byte-order mark, as some editors write, is no part of the first line.
            if (number == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text = trimmed(text.substr(3));
            start = end + 1;
            if (text.empty() || text[0] == '#') continue;
            const ShownText place = ShownName(file.path) + ":" + decimal(number);
            const std::string fault = take_line(line, text, place, named_here);
            if (!fault.empty()) {
                // The fault shows the line's words through quoted_word.
                refuse(line, place + ": " + ShownText::own(fault));
                return;
            }
        }
    }
}

}  // namespace app
