/*
 * Turns the rows of the option table into the texts that describe the options: help lines, parts
 * of the manual page, a Markdown table and a bash completion script. A row's help and manual texts
 * hold placeholders in braces, which filled_in replaces with the operations whose properties
 * match, so those lists follow the table. with_parts_made_anew puts the made parts into an
 * existing document between its BEGIN and END comment lines and leaves the text around them alone.
 * The functions keep no state between calls; the order of the rows sets the order of the output.
 */
#include "app/option_documents.h"

#include <sstream>

#include "batch/word_list.h"

namespace app {
namespace {

// Every operation in the order of the table's rows that select them.
std::vector<batch::Operation> operations_in_order() {
    std::vector<batch::Operation> operations;
    for (const OptionRow& row : option_table()) {
        // One row can give two operations, one for its plain form and one for its form with an
        // argument; the plain one comes first.
        if (row.selects) operations.push_back(*row.selects);
        if (row.selects_with_argument) operations.push_back(*row.selects_with_argument);
    }
    return operations;
}

// The operations that a placeholder of the row's text stands for.
std::vector<batch::Operation> operations_named_by(const OptionRow& row, const std::string& placeholder) {
    std::vector<batch::Operation> named;
    for (const batch::Operation operation : operations_in_order()) {
        const batch::OperationRow& properties = batch::operation_row(operation);
        const bool applies = row.fits.operation(properties);
        const bool on_the_chip = properties.reaches_port;
        bool wanted = false;
        // "fits" lists operations whether or not they reach the port, while the three others keep
        // to those that do. A placeholder with another name matches nothing and gives an empty
        // list.
        if (placeholder == "fits") wanted = applies;
        if (placeholder == "misfits") wanted = on_the_chip && !applies;
        if (placeholder == "read only") wanted = on_the_chip && !properties.writes_cells;
        if (placeholder == "one programmer") wanted = on_the_chip && !properties.runs_on_several_programmers;
        if (wanted) named.push_back(operation);
    }
    return named;
}

// The text with each placeholder replaced by its operations, as join lists them.
std::string filled_in(const OptionRow& row, const std::string& text,
                      std::string (*join)(const std::vector<batch::Operation>&)) {
    std::string out;
    size_t start = 0;
    // Each turn copies the text before a brace, then the list for the name inside it. The search
    // goes on in the source text, not in the output, so a brace in an inserted list would not be
    // expanded. Table texts must close each '{' with a '}', for the position of the '}' is used as
    // found.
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

// ---- the manual ----

// Text in roff: a '-' is the minus sign of an option, not a hyphen.
std::string roff(const std::string& text) {
    std::string out;
    // Only '-' is changed; a backslash passes through as it is, so roff requests already in the
    // text keep working.
    for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// Ends in the upright font and not in the one before it, so the result cannot stand inside a
// longer bold or italic stretch without ending it.
std::string bold(const std::string& text) { return "\\fB" + roff(text) + "\\fR"; }

// An argument's name as the manual writes it: its words in italics and in
// lower case, its punctuation upright ("addr=xx[,xx...]").
std::string argument_in_roff(const char* name) {
    std::string out;
    bool italic = false;
    for (const char* c = name; *c != '\0'; ++c) {
        const bool letter = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
        // A font change is written only where letters and other characters meet. "FILE" gives one
        // \fI, four lower-case letters and, after the loop, the closing \fR.
        if (letter != italic) out += letter ? "\\fI" : "\\fR";
        italic = letter;
        // In ASCII the bit 0x20 is all that separates the cases: 'K' is 0x4B and becomes 0x6B,
        // 'k'. Small letters have the bit already.
        out += letter ? static_cast<char>(*c | 0x20) : *c;
    }
    return out + (italic ? "\\fR" : "");
}

std::string long_option_in_roff(const OptionRow& row, bool with_argument) {
    // Bold is opened here and left open, because each of the returns below closes it at a
    // different place: after the name, after the "=" of a required argument, or before the "[" of
    // an optional one.
    std::string text = "\\fB" + roff(std::string("--") + row.name);
    if (!with_argument || row.argument == Argument::none) return text + "\\fR";
    if (row.argument == Argument::required) {
        // An operation's operand after its argument: --compare=a b.
        const char* operand = operand_of(row);
        return text + "=\\fR" + argument_in_roff(row.argument_name) +
               (operand != nullptr ? " " + argument_in_roff(operand) : "");
    }
    return text + "\\fR[=" + argument_in_roff(row.argument_name) + "]";
}

std::string operation_in_roff(batch::Operation operation) {
    const OptionRow& row = row_selecting(operation);
    // An operation that a row selects only through its argument must be shown with that argument,
    // or it would look like the row's plain operation. A row without such an operation has an
    // empty optional, which equals no operation, and so takes the short way out.
    if (row.selects_with_argument != operation) return long_option_in_roff(row, false);
    return "\\fB" + roff(std::string("--") + row.name) + "=\\fR" + argument_in_roff(row.argument_name);
}

std::string manual_operation_list(const std::vector<batch::Operation>& operations) {
    std::vector<std::string> words;
    for (const batch::Operation operation : operations) words.push_back(operation_in_roff(operation));
    return batch::listed(words);
}

// The line that names the option in its entry: "\fB\-r\fR, \fB\-\-read=\fR\fIfile\fR".
std::string manual_tag(const OptionRow& row) {
    std::string tag;
    if (row.letter != 0) tag += bold(std::string("-") + row.letter) + ", ";
    return tag + long_option_in_roff(row, true);
}

std::string manual_entry(const OptionRow& row) {
    std::string text = row.manual;
    if (!text.empty() && text.front() == '\n') text.erase(0, 1);  // the line end after R"man(
    // The .TP request makes the next line the tag and sets what follows as its indented paragraph.
    // Nothing is added after the manual text, so that text must end its own line: the next entry's
    // .TP counts as a request only at the start of a line.
    return ".TP\n" + manual_tag(row) + "\n" + filled_in(row, text, manual_operation_list);
}

// The names of the options of one program, for the usage errors' list.
std::string options_only_for(Programs programs) {
    std::vector<std::string> names;
    for (const OptionRow& row : option_table()) {
        // An exact comparison: options that both programs take are left out.
        if (row.programs == programs) names.push_back(bold(std::string("--") + row.name));
    }
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        // The last name is joined by "or" and the earlier ones by commas: "a", "a or b", "a, b or
        // c".
        if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
        list += names[i];
    }
    return list;
}

std::string options_section() {
    std::string text = ".SH OPTIONS\n";
    text += "At most one operation is given, and no\n.I file\noperand with it.\n"
            "A usage error\n"
            "(an unknown option, a missing or bad argument such as\n.BR \\-\\-fill=1FF ,\n"
            "two operations, an operation with a\n.I file\n"
            "operand, an option given twice, an abbreviation of two or more options,\n"
            "an option that does not apply to the run such as\n.B \\-\\-offset\nwith\n.B \\-\\-fill\n"
            "or without an operation,\n" +
            options_only_for(Programs::earom_sim_only) + "\ngiven to\n.BR earom ,\n" +
            options_only_for(Programs::earom_only) + "\ngiven to\n.BR earom-sim )\n" +
            "writes one line naming the fault and the line\n"
            ".RB \"\\(dqTry \\(aq\" earom \" \\-\\-help\\(aq for more information.\\(dq\"\n"
            "(with the program's own name) to standard error,\n"
            "and ends with status 2 before anything reaches the port.\n"
            "A\n.I file\nof\n.B \\-\nis standard input for the operations that read a load file,\n"
            "standard output for\n.BR \\-\\-read .\n";

    // Each subsection with its words before the first entry.
    struct Subsection {
        const char* title;
        const char* words;
        // A plain function pointer, so the lambdas below cannot capture anything.
        bool (*holds)(const OptionRow& row);
    };
    // The tests are independent of each other. A row is printed under each subsection whose test
    // it passes and is missing from the section if it passes none, so a new topic needs a
    // subsection here.
    const Subsection subsections[] = {
        {"Operations", "", [](const OptionRow& row) { return row.selects.has_value(); }},
        {"Modifiers", "", [](const OptionRow& row) {
             // Operations and the help and version rows have subsections of their own; without the
             // first two conditions, one with the modifier topic would be printed twice.
             return !row.selects && row.shows == Action::operator_face && row.topic == Topic::modifier;
         }},
        {"The port and the chip", "", [](const OptionRow& row) { return row.topic == Topic::port_and_chip; }},
        {"A bench of chips",
         "Several\n.B \\-\\-port\n(or\n.BR \\-\\-chip )\n"
         "options run the operation on every programmer at the same time,\none process a programmer.\n"
         "Each result and fault line starts with its programmer\n"
         ".RB ( \"/dev/parport1: wrote 256 bytes from a.hex, every byte read back\" ;\n"
         ".BR \"/dev/parport1: earom: cell 0x123 reads back 0x12, wrote 0x34\" ),\n"
         "and while standard error is a terminal each programmer has its progress row there,\n"
         "one under the other below the lines, drawn with the terminal's own codes\n"
         "(none where its terminfo entry lacks them); every line goes above the rows and stays.\n"
         "A child ended by a signal that the run did not send it gets a line\n"
         ".RB ( \"c2.img: ended by signal 9 (KILL)\" )\n"
         "and a log line saying so, and counts as a fault;\n"
         "a child whose parent has gone ends at once, as on SIGTERM.\n"
         "A fault on one programmer does not stop the others;\n"
         "the break key, SIGTERM and SIGHUP stop them all, each releasing its port;\n"
         "the status is the worst of all (a fault, 1, is worse than a chip that differs, 3;\n"
         "the break key and the signals are worse than both).\n"
         "The load file is read and checked once, before any chip is touched.\n"
         "A\n.B \\-\\-chip\\-fault\napplies to the\n.B \\-\\-chip\ngiven just before it.\n",
         [](const OptionRow& row) { return row.topic == Topic::bench; }},
        {"Settings", "", [](const OptionRow& row) { return row.topic == Topic::settings; }},
        {"Information", "", [](const OptionRow& row) { return row.shows != Action::operator_face; }},
    };
    for (const Subsection& subsection : subsections) {
        text += std::string(".SS ") + subsection.title + "\n" + subsection.words;
        // The whole table is gone through once for each subsection, which keeps the table's order
        // within it.
        for (const OptionRow& row : option_table()) {
            if (subsection.holds(row)) text += manual_entry(row);
        }
    }
    return text;
}

// The synopsis' words on which options are operations.
std::string operations_sentence() {
    std::vector<std::string> names;
    for (const OptionRow& row : option_table()) {
        if (row.selects) names.push_back(bold(std::string("--") + row.name));
    }
    return "An\n.I operation\nis one of\n" + batch::listed(names) + ".\n";
}

// A document's comment lines around a made part.
struct Comment {
    const char* start;
    const char* end;
};

Comment comment_of(Document document) {
    // The manual's comment runs to the end of its line, so the line end is all that closes it; the
    // Markdown one needs its closing mark.
    return document == Document::manual_page ? Comment{".\\\" ", "\n"} : Comment{"<!-- ", " -->\n"};
}

std::string begin_line(Document document, const std::string& name) {
    // The wording after the name may change freely: with_parts_made_anew looks only for the start
    // of this line up to the name, and writes the line anew.
    const Comment comment = comment_of(document);
    // The parentheses matter: they make a std::string first, since two character pointers cannot
    // be added.
    return comment.start + ("BEGIN " + name) + " (made from the option table: scripts/update-option-documents)" +
           comment.end;
}

std::string end_line(Document document, const std::string& name) {
    // This line is searched for word for word in existing documents, so with a changed wording the
    // ends of their parts would no longer be found.
    const Comment comment = comment_of(document);
    return comment.start + ("END " + name) + comment.end;
}

// ---- docs/using.md ----

// A Markdown table of the options of both programs, in --help's words.
std::string markdown_options() {
    std::string text = "| option | does |\n|---|---|\n";
    for (const OptionRow& row : option_table()) {
        std::string words;
        if (row.letter != 0) {
            words += std::string("`-") + row.letter;
            // Only a required argument is shown after the short letter; an optional one appears in
            // the long form alone.
            if (row.argument == Argument::required) words += std::string(" ") + row.argument_name;
            words += "`, ";
        }
        words += "`" + long_form(row) + "`";
        std::string does;
        if (const char* program = only_program(row)) does += std::string("`") + program + "` only: ";
        // With npos as the width no line is ever too long, so only the line ends in the help text
        // itself divide it, and each becomes a space.
        for (const std::string& line : help_lines(row, std::string::npos)) does += line + " ";
        // Drops the space after the last line. The row must have some help text, for there has to
        // be a character to remove.
        does.pop_back();
        // A '|' would end the table's cell.
        for (size_t bar = does.find('|'); bar != std::string::npos; bar = does.find('|', bar + 2)) {
            // The replacement is two characters long, which is why the search resumes at bar + 2.
            // In "a|b" the bar at 1 moves to 2 and the search goes on from 3; from 2 it would find
            // the same bar again without end.
            does.replace(bar, 1, "\\|");
        }
        text += "| " + words + " | " + does + " |\n";
    }
    return text;
}

// ---- the completion ----

// Words, wrapped to lines of about width columns, the next lines indented.
std::string wrapped(const std::vector<std::string>& words, size_t width, const std::string& indent) {
    std::string text;
    size_t line = 0;
    for (const std::string& word : words) {
        // A word longer than the width is not cut but gets a line to itself. The count starts at 0
        // for the first line, so whatever the caller writes before the list on that line is not
        // included.
        if (line > 0 && line + 1 + word.size() > width) {
            text += "\n" + indent;
            line = indent.size();
        } else if (line > 0) {
            text += " ";
            ++line;
        }
        text += word;
        line += word.size();
    }
    return text;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// "-F | --format": the option's forms after which its argument comes.
std::string case_pattern(const OptionRow& row) {
    std::string pattern = row.letter != 0 ? std::string("-") + row.letter + " | " : "";
    return pattern + "--" + row.name;
}

std::string options_of(Programs programs) {
    std::vector<std::string> words;
    for (const OptionRow& row : option_table()) {
        // Exact comparison again, so that an option of both programs stands in the common list
        // only and the script can append the program's own list to it.
        if (row.programs != programs) continue;
        // The "=" shows the script that a value must follow. An optional argument gets none, since
        // the option is complete without it.
        words.push_back(std::string("--") + row.name + (row.argument == Argument::required ? "=" : ""));
    }
    return wrapped(words, 100, "            ");
}

}  // namespace

std::vector<std::string> wrapped_lines(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::istringstream given(text);
    // The text's own line ends are kept and each line is wrapped by itself. An empty line stays as
    // an empty line, while an empty text gives no lines at all. Runs of blanks, leading ones too,
    // shrink to single spaces or vanish.
    for (std::string given_line; std::getline(given, given_line);) {
        std::string line;
        std::istringstream words(given_line);
        for (std::string word; words >> word;) {
            // The 1 is the space before the word. At width 10, "one two" has 7 characters and
            // "three" would make 13, so "three" starts a new line. The test for an empty line
            // keeps an overlong word from leaving a blank line before it.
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

std::string long_form(const OptionRow& row) {
    std::string words = std::string("--") + row.name;
    if (row.argument == Argument::required) words += std::string("=") + row.argument_name;
    // The operand goes after the argument, as it is typed: --compare=A B.
    if (operand_of(row) != nullptr) words += std::string(" ") + operand_of(row);
    if (row.argument == Argument::optional) words += std::string("[=") + row.argument_name + "]";
    return words;
}

std::vector<std::string> help_lines(const OptionRow& row, size_t width) {
    // Placeholders are filled in before wrapping, so the inserted lists count towards the width.
    return wrapped_lines(filled_in(row, row.help, help_list), width);
}

std::string made_part(Document document, const std::string& name) {
    // A name that is not known here gives an empty part: its marker lines stay in the document and
    // what stood between them goes.
    if (document == Document::markdown) return name == "options" ? markdown_options() : "";
    if (name == "operations") return operations_sentence();
    if (name == "options") return options_section();
    return "";
}

std::string with_parts_made_anew(const std::string& text, Document document, std::string& fault) {
    fault.clear();
    std::string out;
    size_t start = 0;
    const std::string marker = comment_of(document).start + std::string("BEGIN ");
    for (size_t begin; (begin = text.find(marker, start)) != std::string::npos;) {
        const size_t name_start = begin + marker.size();
        // The name ends at the first blank or line end, so it must be a single word.
        const std::string name = text.substr(name_start, text.find_first_of(" \n", name_start) - name_start);
        const std::string end_of_part = end_line(document, name);
        const size_t end = text.find(end_of_part, begin);
        if (end == std::string::npos) {
            fault = "the part " + name + " has no line " + end_of_part;
            // Returns the text as it was given, without the parts already made, so a document is
            // renewed as a whole or not at all. The caller tells the two apart by fault, which is
            // empty on success.
            return text;
        }
        // Both marker lines are written again with the part, so the next run finds them.
        out += text.substr(start, begin - start) + begin_line(document, name) + made_part(document, name) + end_of_part;
        start = end + end_of_part.size();
    }
    return out + text.substr(start);
}

std::string bash_completion() {
    std::vector<std::string> file_options;
    std::vector<std::string> plain_options;
    std::vector<std::string> valued;  // the options with words to offer
    std::string word_cases;
    for (const OptionRow& row : option_table()) {
        // Only a required argument can be the word after its option; getopt takes an optional one
        // only when it is attached, so $prev would say nothing about it.
        if (row.argument != Argument::required) continue;
        switch (row.completion) {
            case Completion::file_names: file_options.push_back(case_pattern(row)); break;
            case Completion::nothing: plain_options.push_back(case_pattern(row)); break;
            case Completion::words: {
                valued.push_back(std::string("--") + row.name);
                const std::vector<std::string> words = words_of(row.completion_words);
                word_cases += "        " + case_pattern(row) + ")\n";
                word_cases += "            COMPREPLY=($(compgen -W '" + wrapped(words, 84, "                ") +
                              "' -- \"$cur\"))\n";
                bool prefixes = false;
                for (const std::string& word : words) prefixes = prefixes || word.back() == ':';
                // A word ending in ':' is only the beginning of a value, so bash must not put a
                // space after it. The script tests the first candidate, and the line is written
                // only for options that have such a word.
                if (prefixes) word_cases += "            [[ ${COMPREPLY-} == *: ]] && compopt -o nospace\n";
                word_cases += "            return\n            ;;\n";
                break;
            }
        }
    }
    const auto alternatives = [](const std::vector<std::string>& patterns) {
        std::string text;
        for (const std::string& pattern : patterns) text += (text.empty() ? "" : " | ") + pattern;
        return text;
    };
    std::vector<std::string> valued_words = valued;
    // Puts "and" before the last name, which the loop below then sets off by a space instead of a
    // comma: "a, b and c". The table must hold at least one option with words to offer, or there
    // is no last name.
    valued_words.back() = "and " + valued_words.back();
    std::string valued_list;
    for (size_t i = 0; i < valued_words.size(); ++i) {
        valued_list += (i == 0 ? "" : i + 1 == valued_words.size() ? " " : ", ") + valued_words[i];
    }

    std::string text;
    text += "# bash completion for earom and earom-sim, made from the option table\n";
    text += "# (app/option_table.cpp) by scripts/update-option-documents: the options of\n";
    text += "# each program, the values of " + valued_list + ",\n";
    text += "# and file names everywhere else (after the options that take a file, for the\n";
    text += "# FILE operand, after --).\n";
    text += "_earom() {\n";
    text += "    local cur prev words cword split\n";
    // With -s, _init_completion divides a word such as --name=value at the "=": prev becomes the
    // option, cur the value, and split is set to true. The cases on $prev therefore serve both
    // ways of writing a value.
    text += "    _init_completion -s || return\n\n";
    text += "    # After --, every word is a file name.\n";
    text += "    local i\n";
    // Stops before cword, so a "--" that is still being typed does not count as the end of the
    // options.
    text += "    for ((i = 1; i < cword; i++)); do\n";
    text += "        [[ ${words[i]} == -- ]] && { _filedir; return; }\n";
    text += "    done\n\n";
    text += "    case $prev in\n";
    // There must be an option that takes a file, and below one whose argument gets no offers: an
    // empty list would leave a case without a pattern, which bash refuses to read.
    text += "        " + alternatives(file_options) + ")\n            _filedir\n            return\n            ;;\n";
    text += word_cases;
    text += "        " + alternatives(plain_options) + ")\n            return\n            ;;\n";
    text += "    esac\n";
    // $split holds the command true or false. A value attached to an option that no case handled
    // ends here, so that it is not completed as an option or a file name.
    text += "    $split && return\n\n";
    text += "    if [[ $cur == -* ]]; then\n";
    text += "        local options='" + options_of(Programs::both) + "'\n";
    // $1 is the command as typed; its folder is cut off, so build/earom-sim is recognised too.
    text += "        if [[ ${1##*/} == earom-sim ]]; then\n";
    text += "            options+=' " + options_of(Programs::earom_sim_only) + "'\n";
    text += "        else\n";
    text += "            options+=' " + options_of(Programs::earom_only) + "'\n";
    text += "        fi\n";
    text += "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n";
    // Keeps the cursor right after the "=" so that the value can be typed on.
    text += "        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n";
    text += "        return\n";
    text += "    fi\n";
    text += "    _filedir\n";
    text += "}\n";
    text += "complete -F _earom earom earom-sim\n";
    return text;
}

}  // namespace app
