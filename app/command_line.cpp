#include "app/command_line.h"

#include <getopt.h>

#include <cctype>
#include <cstring>

#ifndef EAROM_VERSION
#define EAROM_VERSION "unknown"
#endif

namespace app {
namespace {

// Values of the options that have no short form.
enum : int {
    FORCE_OPTION = 0x100,
    CHIP_OPTION,
    OFFSET_OPTION,
    SELF_TEST_OPTION,
    TRACE_OPTION,
    PC_PORT_OPTION,
};

struct OptionEntry {
    const char* name;
    int has_argument;
    int value;
    const char* argument_name;  // for messages; nullptr for an option without argument
};

constexpr OptionEntry OPTION_TABLE[] = {
    {"read", required_argument, 'r', "FILE"},
    {"write", required_argument, 'w', "FILE"},
    {"verify", required_argument, 'v', "FILE"},
    {"blank-check", no_argument, 'b', nullptr},
    {"fill", required_argument, 'f', "XX"},
    {"self-test", no_argument, SELF_TEST_OPTION, nullptr},
    {"force", no_argument, FORCE_OPTION, nullptr},
    {"only-changed", no_argument, 'u', nullptr},
    {"quiet", no_argument, 'q', nullptr},
    {"help", no_argument, 'h', nullptr},
    {"version", no_argument, 'V', nullptr},
    {"format", required_argument, 'F', "FORMAT"},
    {"offset", required_argument, OFFSET_OPTION, "ADDR"},
    {"chip", required_argument, CHIP_OPTION, "IMAGE"},
    {"port", required_argument, 'p', "PORT"},
    {"trace", required_argument, TRACE_OPTION, "FILE"},
    {"pc-port", required_argument, PC_PORT_OPTION, "KIND"},
};
// A leading ':' lets getopt tell a missing argument (':') from an unknown option ('?').
constexpr const char SHORT_OPTIONS[] = ":r:w:v:bf:uqhVF:p:";

const OptionEntry* entry_of(int value) {
    for (const OptionEntry& entry : OPTION_TABLE) {
        if (entry.value == value) return &entry;
    }
    return nullptr;
}

std::string option_name(int value) {
    const OptionEntry* entry = entry_of(value);
    return entry == nullptr ? std::string("?") : std::string("--") + entry->name;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits, with or without 0x, at most max_digits of them.
std::optional<uint64_t> parse_hex(const std::string& text, size_t max_digits) {
    size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) start = 2;
    if (text.size() == start || text.size() - start > max_digits) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}

Action operation_of(int value) {
    switch (value) {
        case 'r': return Action::read;
        case 'w': return Action::write;
        case 'v': return Action::verify;
        case 'b': return Action::blank_check;
        case 'f': return Action::fill;
        case SELF_TEST_OPTION: return Action::self_test;
        default: return Action::operator_face;
    }
}

// A word of the command line as a message quotes it: on one line, control
// and non-ASCII bytes as \xNN, a long word cut.
std::string quoted(const std::string& word) {
    std::string text = "'";
    for (size_t i = 0; i < word.size() && i < 60; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 15];
        }
    }
    if (word.size() > 60) text += "...";
    return text + "'";
}

std::string base_name(const char* path) {
    if (path == nullptr || *path == '\0') return "earom";
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? path : slash + 1;
}

// The option word that getopt has just stepped over, without any "=VALUE".
std::string word_before(const std::vector<char*>& words, int index) {
    if (index <= 0 || index > static_cast<int>(words.size()) - 1) return "";
    std::string word = words[static_cast<size_t>(index - 1)];
    const size_t equals = word.find('=');
    if (equals != std::string::npos) word.resize(equals);
    return word;
}

class Parser {
public:
    Parser(CommandLine& line) : line_(line) {}

    // The empty string when the option was taken; otherwise the usage error.
    std::string take(int value, const char* argument) {
        const std::string text = argument == nullptr ? "" : argument;
        const Action operation = operation_of(value);
        if (operation != Action::operator_face) {
            if (operation_option_ != 0) {
                if (operation_option_ == value) return "option '" + option_name(value) + "' given twice";
                return "at most one operation per run: '" + option_name(operation_option_) + "' and '" +
                       option_name(value) + "' given";
            }
            operation_option_ = value;
            line_.action = operation;
        }
        switch (value) {
            case 'r':
            case 'w':
            case 'v':
                if (text.empty()) return "option '" + option_name(value) + "' needs a file name (or - )";
                line_.file = text;
                return "";
            case 'f': {
                const auto byte = parse_hex(text, 2);
                if (!byte) return "option '--fill' needs a hexadecimal byte 00 to FF, not " + quoted(text);
                line_.fill_value = static_cast<uint8_t>(*byte);
                return "";
            }
            case 'b':
            case SELF_TEST_OPTION: return "";
            case FORCE_OPTION: line_.force = true; return "";
            case 'u': line_.only_changed = true; return "";
            case 'q': line_.quiet = true; return "";
            case 'h': help_ = true; return "";
            case 'V': version_ = true; return "";
            case 'F': {
                const auto format = image::format_named(text);
                if (!format) return "option '--format' needs ihex, srec or bin, not " + quoted(text);
                line_.format = format;
                return "";
            }
            case OFFSET_OPTION: {
                // The last cell's address must fit in 32 bits, as every format writes it.
                const auto offset = parse_hex(text, 8);
                if (!offset || *offset > 0xFFFFF800) {
                    return "option '--offset' needs a hexadecimal address from 0 to FFFFF800 (such as F800), not " +
                           quoted(text);
                }
                line_.offset = *offset;
                return "";
            }
            case CHIP_OPTION:
                if (line_.executable != Executable::earom_sim) {
                    return "option '--chip' is for earom-sim only (the simulated chip)";
                }
                if (text.empty()) return "option '--chip' needs a file name";
                line_.chip = text;
                return "";
            case 'p': return take_port(text);
            case PC_PORT_OPTION:
                if (line_.executable != Executable::earom_sim) {
                    return "option '--pc-port' is for earom-sim only (the simulated PC's port)";
                }
                if (text == "bidirectional") {
                    line_.original_pc_port = false;
                } else if (text == "original") {
                    line_.original_pc_port = true;
                } else {
                    return "option '--pc-port' needs bidirectional or original, not " + quoted(text);
                }
                return "";
            case TRACE_OPTION:
                if (text.empty()) return "option '--trace' needs a file name";
                line_.trace = text;
                return "";
            default: return "unknown option";
        }
    }

    bool help() const { return help_; }
    bool version() const { return version_; }

private:
    std::string take_port(const std::string& text) {
        if (line_.executable != Executable::earom) {
            return "option '--port' is for earom only (the real printer port)";
        }
        if (!text.empty() && text[0] == '/') {
            line_.port.device = text;
            return "";
        }
        const auto base = parse_hex(text, 4);
        if (!base || *base < 0x100 || *base > 0xFFFC || *base % 4 != 0) {
            return "option '--port' needs a device such as /dev/parport0 or an I/O base such as 0x378 "
                   "(a multiple of 4 from 0x100 to 0xfffc), not " +
                   quoted(text);
        }
        line_.port.io_base = static_cast<uint16_t>(*base);
        return "";
    }

    CommandLine& line_;
    int operation_option_ = 0;
    bool help_ = false;
    bool version_ = false;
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

    std::vector<option> long_options;
    for (const OptionEntry& entry : OPTION_TABLE) long_options.push_back({entry.name, entry.has_argument, nullptr, entry.value});
    long_options.push_back({nullptr, 0, nullptr, 0});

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
        const int value = getopt_long(count, words.data(), SHORT_OPTIONS, long_options.data(), nullptr);
        if (value == -1) break;
        if (value == '?') {
            const OptionEntry* known = optopt == 0 ? nullptr : entry_of(optopt);
            if (known != nullptr) {
                error = "option '" + option_name(optopt) + "' takes no argument";
            } else if (optopt != 0) {
                error = "unknown option " + quoted(std::string("-") + static_cast<char>(optopt));
            } else {
                error = "unknown option " + quoted(word_before(words, optind));
            }
        } else if (value == ':') {
            const OptionEntry* known = entry_of(optopt);
            error = "option '" + option_name(optopt) + "' needs an argument (" +
                    (known != nullptr && known->argument_name != nullptr ? known->argument_name : "a value") + ")";
        } else {
            error = parser.take(value, optarg);
        }
    }
    if (error.empty()) {
        for (int i = optind; i < count; ++i) line.operands.emplace_back(words[static_cast<size_t>(i)]);
        if (line.action != Action::operator_face && !line.operands.empty()) {
            error = "an operation takes no FILE operand: " + quoted(line.operands.front()) + " is left over";
        }
    }
    optind = 0;

    if (!error.empty()) {
        line.action = Action::usage_error;
        line.usage_error = error;
    } else if (parser.help()) {
        line.action = Action::show_help;
    } else if (parser.version()) {
        line.action = Action::show_version;
    }
    return line;
}

bool reaches_chip(const CommandLine& line) {
    return line.action != Action::show_help && line.action != Action::show_version &&
           line.action != Action::usage_error;
}

bool is_batch_operation(Action action) {
    switch (action) {
        case Action::read:
        case Action::write:
        case Action::verify:
        case Action::blank_check:
        case Action::fill:
        case Action::self_test: return true;
        default: return false;
    }
}

std::string try_help_line(const CommandLine& line) {
    return "Try '" + line.program_name + " --help' for more information.\n";
}

std::string usage_text(const CommandLine& line) {
    const std::string& name = line.program_name;
    std::string text;
    text += "Usage: " + name + " [OPTION]... [FILE]\n";
    if (line.executable == Executable::earom_sim) {
        text += "Burn, back up, verify and fill a 2048-byte EAROM on the simulated programmer.\n";
    } else {
        text += "Burn, back up, verify and fill 2048-byte EAROMs through the printer port.\n";
    }
    text += "With no option: the menu; with FILE only: burn FILE, then end.\n\n";
    text += "  -r, --read=FILE      read all 2048 cells into FILE and end\n";
    text += "  -w, --write=FILE     burn FILE without any prompt and end\n";
    text += "  -v, --verify=FILE    compare the chip with FILE and end\n";
    text += "  -b, --blank-check    check that every cell holds FF and end\n";
    text += "  -f, --fill=XX        fill every cell with the hexadecimal byte XX and end\n";
    text += "      --self-test      check the port and the cable (writes no cell) and end\n";
    text += "      --force          let --read replace an existing FILE\n";
    text += "  -u, --only-changed   with --write, --fill: write only the cells that differ\n";
    text += "  -F, --format=FORMAT  ihex, srec or bin (default: from the file's content;\n";
    text += "                       for --read, from FILE's extension)\n";
    text += "      --offset=ADDR    the file's address of cell 0, hexadecimal (F800)\n";
    if (line.executable == Executable::earom_sim) {
        text += "      --chip=IMAGE     keep the simulated chip's 2048 cells in the file IMAGE\n";
        text += "      --pc-port=KIND   bidirectional (today's ports, the default) or original\n";
    } else {
        text += "  -p, --port=PORT      /dev/parportN, or an I/O base such as 0x378\n";
    }
    text += "      --trace=FILE     write every printer-port access and pause to FILE\n";
    text += "  -q, --quiet          no progress line\n";
    text += "  -h, --help           show this help and end\n";
    text += "  -V, --version        show the version and end\n";
    text += "FILE may be - (standard input; standard output for --read); -- ends options.\n";
    text += "Exit status: 0 done, 1 a fatal fault, 2 usage, 3 the chip differs (verify,\n";
    text += "blank check), 255 the break key, 143 SIGTERM, 129 SIGHUP. See man earom.\n";
    return text;
}

std::string version_text(const CommandLine& line) { return line.program_name + " " EAROM_VERSION "\n"; }

}  // namespace app
