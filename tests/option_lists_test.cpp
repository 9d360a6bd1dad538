// The man page's options and the bash completion against the option table:
// the committed files hold what the table makes (scripts/update-option-documents
// writes them anew), and what it makes has the same long names, short letters
// and arguments, each program's own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/option_documents.h"
#include "app/option_table.h"

namespace {

// Rebuilds the generated documents from the option table and compares them with the committed
// copies, then parses the committed text independently and checks the names, letters and argument
// marks found there against the table's rows. The second step can catch a generator whose output
// is committed faithfully but is wrong. Helpers turn both sides into sets of words, so order and
// repeats do not count. Paths are relative, so the tests need the project's top folder as working
// directory. A file that cannot be opened is reported as a failure and read as empty text, and the
// test goes on.
std::string contents_of(const char* path) {
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A row for one program only is taken when its kind and sim agree: with sim false, an
// earom_sim_only row compares true with false and is left out, while a row for the other program
// compares false with false and is kept.
bool taken_by(const app::OptionRow& row, bool sim) {
    return row.programs == app::Programs::both || (row.programs == app::Programs::earom_sim_only) == sim;
}

// "--name" for each option, "--name=" for one that needs an argument.
std::set<std::string> table_words(bool sim) {
    std::set<std::string> words;
    for (const app::OptionRow& row : app::option_table()) {
        if (!taken_by(row, sim)) continue;
        // Only a required argument earns the "=". An option whose argument may be left out stands
        // as the bare name, so the completion has to list it that way too.
        words.insert(std::string("--") + row.name + (row.argument == app::Argument::required ? "=" : ""));
    }
    return words;
}

// Splits at any whitespace, so a quoted list may run over several lines; a word given twice counts
// once.
std::set<std::string> words_of(const std::string& list) {
    std::set<std::string> words;
    std::istringstream in(list);
    for (std::string word; in >> word;) words.insert(word);
    return words;
}

// The text between the marker and the next quote, as in options='...'.
std::string quoted_after(const std::string& text, const std::string& marker) {
    const size_t start = text.find(marker);
    // A missing marker gives an empty list, which then shows up as a difference between the sets.
    if (start == std::string::npos) return "";
    const size_t begin = start + marker.size();
    // Without a closing quote the count wraps to a huge number and substr stops at the end of the
    // text. With the marker options=' the text options='--a --b' gives --a --b.
    return text.substr(begin, text.find('\'', begin) - begin);
}

// The first line where the committed text and the made one part, or "" where they are equal.
std::string first_difference(const std::string& committed, const std::string& made) {
    if (committed == made) return "";
    std::istringstream a(committed), b(made);
    std::string line_a, line_b;
    for (int number = 1;; ++number) {
        // Both streams are read before anything is compared, so that they stay in step and the
        // number holds for both texts.
        const bool more_a = static_cast<bool>(std::getline(a, line_a));
        const bool more_b = static_cast<bool>(std::getline(b, line_b));
        // getline drops the line end, so texts that differ only in a final newline run out
        // together with every line equal; the texts are known to differ by then.
        if (!more_a && !more_b) return "they differ in their last line end";
        if (more_a != more_b || line_a != line_b) {
            return "line " + std::to_string(number) + " is\n  " + (more_a ? line_a : "(the end)") +
                   "\nand the table makes\n  " + (more_b ? line_b : "(the end)");
        }
    }
}

TEST(OptionLists, TheCommittedManualPageAndCompletionHoldWhatTheTableMakes) {
    const std::string page = contents_of("man/earom.1");
    std::string fault;
    // The page is both the input and the yardstick: its parts are made anew in a copy, and a page
    // that is up to date comes back unchanged.
    EXPECT_EQ(first_difference(page, app::with_parts_made_anew(page, app::Document::manual_page, fault)), "")
        << "man/earom.1 differs from the option table: run scripts/update-option-documents";
    EXPECT_EQ(fault, "");
    // Because the comparison starts from the page itself, a page that had lost its markers could
    // still equal its own copy. So the markers, and some text made for each part, are asked for
    // separately.
    for (const char* part : {"operations", "options"}) {
        EXPECT_NE(page.find(std::string(".\\\" BEGIN ") + part + " "), std::string::npos) << part;
        EXPECT_NE(app::made_part(app::Document::manual_page, part), "") << part;
    }
    const std::string using_page = contents_of("docs/using.md");
    EXPECT_EQ(first_difference(using_page, app::with_parts_made_anew(using_page, app::Document::markdown, fault)), "")
        << "docs/using.md differs from the option table: run scripts/update-option-documents";
    EXPECT_EQ(fault, "");
    EXPECT_NE(using_page.find("<!-- BEGIN options "), std::string::npos);
    // The completion is made whole, not part by part, so it needs no markers and is compared from
    // its first line to its last.
    EXPECT_EQ(first_difference(contents_of("packaging/earom.bash-completion"), app::bash_completion()), "")
        << "packaging/earom.bash-completion differs from the option table: run scripts/update-option-documents";
}

TEST(OptionLists, TheManPageHasEachSectionOnce) {
    std::istringstream page(contents_of("man/earom.1"));
    std::map<std::string, int> sections;
    for (std::string line; std::getline(page, line);) {
        // rfind with position 0 tests the start of the line only; the title is what follows those
        // four characters.
        if (line.rfind(".SH ", 0) == 0) ++sections[line.substr(4)];
    }
    // Without a lower bound an empty or unreadable page would pass, since the loop below would
    // have no section to check.
    EXPECT_GT(sections.size(), 10u);
    for (const auto& [title, count] : sections) EXPECT_EQ(count, 1) << title;
}

// A part whose end is missing is named, and the page is left as it was.
TEST(OptionLists, APartWithoutItsEndIsNamed) {
    const std::string page = ".TH X 1\n.\\\" BEGIN options (made)\nold\n";
    std::string fault;
    EXPECT_EQ(app::with_parts_made_anew(page, app::Document::manual_page, fault), page);
    EXPECT_EQ(fault, "the part options has no line .\\\" END options\n");
}

TEST(OptionLists, TheBashCompletionOffersEachProgramTheOptionsOfTheTable) {
    const std::string completion = contents_of("packaging/earom.bash-completion");
    // The script is expected to hold one common list, then a branch that adds earom-sim's own
    // options, then an else that adds the other program's. The searches below follow that order.
    const std::set<std::string> common = words_of(quoted_after(completion, "local options='"));
    const size_t branch = completion.find("== earom-sim ]]");
    ASSERT_NE(branch, std::string::npos);
    const std::string sim_part = completion.substr(branch);
    std::set<std::string> sim = common, real = common;
    for (const std::string& word : words_of(quoted_after(sim_part, "options+='"))) sim.insert(word);
    // Cutting at the else makes the next options+=' the other program's; searching sim_part itself
    // would find the earom-sim list again.
    const std::string after_else = sim_part.substr(sim_part.find("else"));
    for (const std::string& word : words_of(quoted_after(after_else, "options+='"))) real.insert(word);
    EXPECT_EQ(sim, table_words(true));
    EXPECT_EQ(real, table_words(false));

    // After an option that takes an argument the completion offers its values
    // or file names, never the options: every such option, in both its forms,
    // is a case of $prev, and no other option is.
    const size_t cases = completion.find("case $prev in");
    ASSERT_NE(cases, std::string::npos);
    // The block ends at the first esac after its opening, so the cases must not hold a nested case
    // statement.
    const std::string case_block = completion.substr(cases, completion.find("esac", cases) - cases);
    std::set<std::string> after_argument;
    // Matches a line that is nothing but alternatives and a closing parenthesis, such as "--write
    // | -w)". A "*)" line does not match, as the star is not in the class, nor does a line with a
    // command after the parenthesis.
    const std::regex pattern(R"(^\s*([-A-Za-z| ]+)\)\s*$)");
    std::istringstream lines(case_block);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, pattern)) continue;
        // The match only points into line, so the text is copied before its bars are changed.
        std::string alternatives = match[1];
        // With the bars made into spaces, words_of splits "--write|-w" into --write and -w.
        for (char& c : alternatives) c = c == '|' ? ' ' : c;
        for (const std::string& word : words_of(alternatives)) after_argument.insert(word);
    }
    std::set<std::string> expected;
    // Rows of both programs count here, without taken_by, because one case block is compared with
    // the whole table. Names carry no "=", unlike those of table_words.
    for (const app::OptionRow& row : app::option_table()) {
        if (row.argument != app::Argument::required) continue;
        expected.insert(std::string("--") + row.name);
        if (row.letter != 0) expected.insert(std::string("-") + row.letter);
    }
    EXPECT_EQ(after_argument, expected);
}

// Each fault kind that --chip-fault's help names is offered by the completion,
// with the colon where it takes values.
TEST(OptionLists, TheCompletionOffersEveryChipFaultTheHelpNames) {
    const app::OptionRow* row = nullptr;
    for (const app::OptionRow& candidate : app::option_table()) {
        // The address is used after the loop, so option_table() must return rows that outlive it.
        if (std::string(candidate.name) == "chip-fault") row = &candidate;
    }
    ASSERT_NE(row, nullptr);
    const std::set<std::string> offered = words_of(row->completion_words);
    std::string help = row->help;
    const size_t list = help.find("):");
    ASSERT_NE(list, std::string::npos);
    // The kinds are read from behind the first "):" in the help text, so rewording the help must
    // keep that mark just before the list.
    help = help.substr(list + 2);
    for (char& c : help) c = c == ',' || c == '\n' ? ' ' : c;
    for (const std::string& fault : words_of(help)) {
        const size_t end = fault.find_first_of(":[");
        const std::string kind = fault.substr(0, end);
        // "kind:VALUE" must be offered as "kind:", while "kind[:VALUE]" and a plain "kind" must be
        // offered as "kind". The npos test comes first because a plain word has no character at
        // end to look at.
        const std::string offer = end != std::string::npos && fault[end] == ':' ? kind + ":" : kind;
        // This goes one way only: a word that is offered but not named in the help does not fail.
        EXPECT_TRUE(offered.count(offer)) << offer << " (from " << fault << ")";
    }
}

TEST(OptionLists, TheManPageDescribesEveryOptionOfTheTableWithItsLetterAndArgument) {
    const std::string page = contents_of("man/earom.1");
    const size_t start = page.find("\n.SH OPTIONS");
    ASSERT_NE(start, std::string::npos);
    // The search for the next heading starts one character on, or it would find OPTIONS itself. If
    // no heading follows, substr runs to the end of the page.
    const std::string section = page.substr(start, page.find("\n.SH ", start + 1) - start);

    // Each entry's tag, the line after .TP, with "\-" read as "-".
    struct Tag {
        // Zero stands for no short form, the same value the table's rows use, so the two can be
        // compared directly.
        char letter = 0;
        bool argument = false;
    };
    std::map<std::string, Tag> tags;
    std::istringstream lines(section);
    bool after_tp = false;
    // The second group is "=" only when that sign follows the name at once, so --name[=N] counts
    // as having no required argument, as in the table.
    const std::regex long_name(R"(--([a-z][a-z-]*)(=?))");
    // A short form is one hyphen and one letter, preceded by the start of the line, a space, a
    // quote or the bold escape. The hyphens of a long name do not qualify: the first is followed
    // by a hyphen and the second preceded by one.
    const std::regex letter(R"((^|[\s"]|\\fB)-([A-Za-z])\b)");
    for (std::string line; std::getline(lines, line);) {
        if (line == ".TP") {
            after_tp = true;
            continue;
        }
        // Only the line directly after .TP is a tag; long names mentioned in the descriptions must
        // not count as entries.
        if (!after_tp) continue;
        after_tp = false;
        // This has to come before the searches, which know only the plain hyphen. The result needs
        // a name of its own because the match points into it.
        std::string tag = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        std::smatch name;
        if (!std::regex_search(tag, name, long_name)) continue;
        Tag& entry = tags[name[1]];
        entry.argument = name[2] == "=";
        std::smatch short_form;
        // Only the text before the long name is searched for the letter, so an argument's text
        // after it cannot be taken for a short form.
        const std::string before = name.prefix();
        if (std::regex_search(before, short_form, letter)) entry.letter = short_form[2].str()[0];
    }
    std::set<std::string> described, expected;
    for (const auto& [name, tag] : tags) described.insert(name);
    for (const app::OptionRow& row : app::option_table()) {
        expected.insert(row.name);
        const auto found = tags.find(row.name);
        // An option the page lacks is reported once, by the comparison of the sets at the end,
        // which also catches entries the table does not have.
        if (found == tags.end()) continue;
        EXPECT_EQ(found->second.letter, row.letter) << row.name;
        EXPECT_EQ(found->second.argument, row.argument == app::Argument::required) << row.name;
    }
    EXPECT_EQ(described, expected);
}

}  // namespace
