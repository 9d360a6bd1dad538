#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/option_documents.h"
#include "app/option_table.h"
#include "seam/program_names.h"
#include "seam/quoted_word.h"

#ifndef EAROM_VERSION
#define EAROM_VERSION "unknown"
#endif

namespace app {
namespace {

// getopt's value of a row without a short letter: this plus the row's index.
constexpr int LONG_ONLY_VALUE = 0x100;

int value_of(const OptionRow& row) {
    return row.letter != 0 ? row.letter : LONG_ONLY_VALUE + static_cast<int>(&row - option_table().data());
}

const OptionRow* row_of_value(int value) {
    for (const OptionRow& row : option_table()) {
        if (value_of(row) == value) return &row;
    }
    return nullptr;
}

std::string long_name(const OptionRow& row) { return std::string("--") + row.name; }

// A leading ':' lets getopt tell a missing argument (':') from an unknown option ('?').
std::string short_options() {
    std::string text = ":";
    for (const OptionRow& row : option_table()) {
        if (row.letter == 0) continue;
        text += row.letter;
        if (row.argument == Argument::required) text += ":";
        if (row.argument == Argument::optional) text += "::";
    }
    return text;
}

std::vector<option> long_options() {
    std::vector<option> options;
    for (const OptionRow& row : option_table()) {
        const int has_argument = row.argument == Argument::required   ? required_argument
                                 : row.argument == Argument::optional ? optional_argument
                                                                      : no_argument;
        options.push_back({row.name, has_argument, nullptr, value_of(row)});
    }
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

// The long names that an abbreviation refused by getopt could mean ("--ver":
// --verify, --version), in alphabetical order; empty for none or for one.
std::vector<std::string> meanings_of(const std::string& word) {
    std::vector<std::string> names;
    if (word.size() <= 2 || word.compare(0, 2, "--") != 0) return names;
    const std::string prefix = word.substr(2);
    for (const OptionRow& row : option_table()) {
        if (std::strncmp(row.name, prefix.c_str(), prefix.size()) == 0) names.push_back(long_name(row));
    }
    std::sort(names.begin(), names.end());
    if (names.size() < 2) names.clear();
    return names;
}

// The program's name in every line it writes: argv[0] without its folder, shown.
// The name the program was started as, for its messages; "earom" where
// argv[0] is missing or empty.
std::string base_name(const char* path) {
    if (path == nullptr || *path == '\0') return EAROM_PROGRAM_NAME;
    const char* slash = std::strrchr(path, '/');
    return ShownName(slash == nullptr ? path : slash + 1).text();
}

// The option word that getopt has just stepped over, without any "=VALUE".
std::string word_before(const std::vector<char*>& words, int index) {
    if (index <= 0 || index > static_cast<int>(words.size()) - 1) return "";
    std::string word = words[static_cast<size_t>(index - 1)];
    const size_t equals = word.find('=');
    if (equals != std::string::npos) word.resize(equals);
    return word;
}

// The usage error for getopt's '?' or ':'.
std::string refusal(int value, const std::vector<char*>& words) {
    const OptionRow* known = optopt == 0 ? nullptr : row_of_value(optopt);
    if (value == ':' && known != nullptr) {
        return "option '" + long_name(*known) + "' needs an argument (" +
               (known->argument_name != nullptr ? known->argument_name : "a value") + ")";
    }
    if (known != nullptr) return "option '" + long_name(*known) + "' takes no argument";
    if (optopt != 0) return "unknown option " + quoted_word(std::string("-") + static_cast<char>(optopt));
    const std::string word = word_before(words, optind);
    const std::vector<std::string> meanings = meanings_of(word);
    if (meanings.empty()) return "unknown option " + quoted_word(word);
    std::string text = "option " + quoted_word(word) + " is ambiguous:";
    for (size_t i = 0; i < meanings.size(); ++i) text += (i == 0 ? " " : ", ") + meanings[i];
    return text;
}

// An operation takes no operand but the one its row names (--compare A B),
// which it takes from the operands.
std::string operand_fault(CommandLine& line) {
    const char* operand = line.action == Action::operation ? batch::operation_row(line.operation).operand : nullptr;
    if (operand == nullptr) {
        if (line.action == Action::operator_face || line.operands.empty()) return "";
        return "an operation takes no FILE operand: " + quoted_word(line.operands.front()) + " is left over";
    }
    const OptionRow& row = row_selecting(line.operation);
    const std::string option = option_of(line.operation);
    if (line.operands.empty()) {
        return "option '" + option + "' needs " + operand + " after its " + row.argument_name + ": " + option + " " +
               row.argument_name + " " + operand;
    }
    if (line.operands.size() > 1) {
        return "option '" + option + "' takes one " + operand + ": " + quoted_word(line.operands[1]) + " is left over";
    }
    line.arguments.second_file = line.operands.front();
    line.operands.clear();
    return "";
}

// Takes the options one at a time, then judges the whole: an option given
// twice, two operations, an option that does not fit the run.
class Parser {
public:
    explicit Parser(CommandLine& line) : line_(line), counts_(option_table().size(), 0) {}

    // The empty string when the option was taken; otherwise the usage error.
    std::string take(const OptionRow& row, const char* argument) {
        const std::string name = long_name(row);
        if (!taken_by(row, line_.executable)) {
            return "option '" + name + "' is for " + only_program(row) + " only (" + row.program_note + ")";
        }
        int& count = counts_[static_cast<size_t>(&row - option_table().data())];
        if (++count > 1 && !row.repeatable) return "option '" + name + "' given twice";
        if (row.selects) {
            if (operation_ != nullptr) {
                return "at most one operation per run: '" + long_name(*operation_) + "' and '" + name + "' given";
            }
            operation_ = &row;
            line_.action = Action::operation;
            line_.operation = argument != nullptr && row.selects_with_argument ? *row.selects_with_argument
                                                                               : *row.selects;
        }
        if (row.take != nullptr) {
            const std::string fault = row.take(line_, argument);
            if (!fault.empty()) return "option '" + name + "' " + fault;
        }
        given_.push_back(&row);
        line_.given_options.emplace_back(row.name);
        return "";
    }

    // After the operands: the action help or version select, or the first
    // option that does not apply to the run.
    std::string finish() {
        for (const Action shown : {Action::show_help, Action::show_version}) {
            for (const OptionRow* row : given_) {
                if (row->shows == shown) {
                    line_.action = shown;
                    return "";
                }
            }
        }
        // Help and version have returned above: every option left is judged.
        const Run run = run_of_line(line_);
        for (const OptionRow* row : given_) {
            if (!row->selects && !fits(*row, run)) {
                return long_name(*row) + " does not apply " + run_phrase(run);
            }
        }
        if (const std::string fault = several_programmers_fault(run); !fault.empty()) return fault;
        return whole_reads_fault();
    }

private:
    // Several --chip or --port run one operation on every programmer at
    // once: not the menu, not an operation that runs on one programmer only
    // (--read: one file from several chips), and a trace only of one chip at a time.
    std::string several_programmers_fault(const Run& run) const {
        const bool several = line_.chips.size() > 1 || line_.ports.size() > 1;
        const std::string given = line_.chips.size() > 1 ? "--chip" : "--port";
        if (several && run.kind != Run::Kind::operation) {
            return given + " given several times applies only to an operation (such as --write)";
        }
        if (several && !run.operation->runs_on_several_programmers) {
            return given + " given several times does not apply " + run_phrase(run) + ": " + run.operation->name +
                   " one chip at a time";
        }
        if (const std::string misfit = whole_run_misfit(line_, "trace"); !misfit.empty()) return "--trace " + misfit;
        if (line_.chips.size() > 1 && !line_.chip_fault_chips.empty() && line_.chip_fault_chips.front() < 0) {
            return "--chip-fault given before any --chip, with several: give it after the --chip it is for";
        }
        return "";
    }

    // --merge chooses among several reads; a manifest lies beside a file.
    std::string whole_reads_fault() const {
        if (line_.merge_given && line_.settings.reads < 2) return "--merge needs --reads=K of 2 or more";
        if (line_.settings.manifest && line_.arguments.file == "-") {
            return "--manifest needs --read of a file to lie beside, not - (standard output)";
        }
        return "";
    }

    CommandLine& line_;
    std::vector<int> counts_;  // per row: how often given
    std::vector<const OptionRow*> given_;
    const OptionRow* operation_ = nullptr;
};

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv, Executable executable) {
    CommandLine line;
    line.executable = executable;
    line.program_name = base_name(argc > 0 ? argv[0] : nullptr);

    // getopt_long permutes its words: it gets copies, never the caller's.
    std::vector<std::string> storage;
    for (int i = 0; i < argc; ++i) storage.emplace_back(argv[i] == nullptr ? "" : argv[i]);
    if (storage.empty()) storage.emplace_back(line.program_name);
    std::vector<char*> words;
    for (std::string& word : storage) words.push_back(word.data());
    words.push_back(nullptr);

    const std::string shorts = short_options();
    const std::vector<option> longs = long_options();

    // getopt keeps its state between calls, and a test runs many command lines
    // in one process: optind = 0 starts it afresh. Its own messages are off;
    // the usage error below names the fault.
    optind = 0;
    opterr = 0;
    Parser parser(line);
    std::string error;
    const int count = static_cast<int>(words.size()) - 1;
    while (error.empty()) {
        optopt = 0;
        const int value = getopt_long(count, words.data(), shorts.c_str(), longs.data(), nullptr);
        if (value == -1) break;
        if (value == '?' || value == ':') {
            error = refusal(value, words);
        } else {
            error = parser.take(*row_of_value(value), optarg);
        }
    }
    if (error.empty()) {
        for (int i = optind; i < count; ++i) line.operands.emplace_back(words[static_cast<size_t>(i)]);
        error = operand_fault(line);
    }
    if (error.empty()) error = parser.finish();
    optind = 0;

    if (!error.empty()) {
        line.action = Action::usage_error;
        // Every outside word in it went through quoted_word.
        line.usage_error = ShownText::own(error);
    }
    return line;
}

std::string whole_run_misfit(const CommandLine& line, const std::string& option) {
    if (option != "trace" || line.trace.empty()) return "";
    if (line.chips.size() > 1 || line.ports.size() > 1) return "does not apply to several programmers: trace one at a time";
    if (line.repeat) return "does not apply with --repeat: trace one chip at a time";
    return "";
}

bool reaches_chip(const CommandLine& line) {
    return line.action != Action::show_help && line.action != Action::show_version &&
           line.action != Action::usage_error;
}

bool stores_cells(const CommandLine& line) {
    if (line.action != Action::operation) return line.action == Action::operator_face;
    return batch::stores_cells(batch::operation_row(line.operation), line.settings);
}

std::string try_help_line(const CommandLine& line) {
    return "Try '" + line.program_name + " --help' for more information.\n";
}

std::string usage_text(const CommandLine& line) {
    // The option's words fill the first HELP_COLUMN columns; its help follows.
    constexpr size_t HELP_COLUMN = 23;
    const std::string& name = line.program_name;
    std::string text;
    text += "Usage: " + name + " [OPTION]... [FILE]\n";
    if (line.executable == Executable::earom_sim) {
        text += "Burn, back up, verify and fill a 2048-byte EAROM on the simulated programmer.\n";
    } else {
        text += "Burn, back up, verify and fill 2048-byte EAROMs through the printer port.\n";
    }
    text += "With no option: the menu; with FILE only: burn FILE, then end.\n\n";
    for (const OptionRow& row : option_table()) {
        if (!taken_by(row, line.executable)) continue;
        std::string words = row.letter != 0 ? std::string("  -") + row.letter + ", " : std::string(6, ' ');
        words += long_form(row);
        words += words.size() + 2 <= HELP_COLUMN ? std::string(HELP_COLUMN - words.size(), ' ')
                                                 : "\n" + std::string(HELP_COLUMN, ' ');
        text += words;
        const std::vector<std::string> lines = help_lines(row, SCREEN_COLUMNS - 1 - HELP_COLUMN);
        for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : std::string(HELP_COLUMN, ' ')) + lines[i] + "\n";
    }
    text += "FILE may be - (standard input; standard output for --read); -- ends options.\n";
    std::string statuses = "Exit status:";
    for (const EXIT_STATUS_MEANING& meaning : EXIT_STATUSES) {
        statuses += std::string(statuses.back() == ':' ? " " : ", ") + std::to_string(meaning.status) + " " + meaning.words;
    }
    for (const std::string& status_line : wrapped_lines(statuses + ".", SCREEN_COLUMNS - 1)) text += status_line + "\n";
    text += "See man earom.\n";
    text += "Settings files, for defaults (see FILES in man earom):";
    if (line.settings_files.empty()) text += line.no_config ? " none (--no-config)" : " none";
    text += "\n";
    for (const std::string& file : line.settings_files) text += "  " + ShownName(file).text() + "\n";
    return text;
}

std::string version_text(const CommandLine& line) { return line.program_name + " " EAROM_VERSION "\n"; }

const char* program_version() { return EAROM_VERSION; }

bool runs_a_bench(const CommandLine& line) {
    return line.action == Action::operation &&
           (line.repeat || line.chips.size() > 1 || line.ports.size() > 1);
}

}  // namespace app
