// build/earom-sim in plain mode: standard input and output are pipes, and the
// whole run is checked as a transcript.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/records.h"

namespace {

using fakes::ChildRun;

constexpr int TIME_LIMIT_MS = 20000;

// The locale decides how text is written; the runs take it from LANG alone.
ChildRun run_sim(const std::vector<std::string>& arguments, const std::string& input,
                 const std::string& language = "C.UTF-8", bool keep_standard_error = false) {
    std::vector<std::string> command = {fakes::build_dir() + "/earom-sim"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildRun run = fakes::run_child(command, input, TIME_LIMIT_MS, {"LC_ALL", "LC_CTYPE", "LANG=" + language},
                                    keep_standard_error);
    EXPECT_FALSE(run.timed_out) << "the program did not end; its output:\n" << run.output;
    return run;
}

void expect_plain(const std::string& output) {
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "an escape sequence in plain mode:\n" << output;
    EXPECT_EQ(output.find('\r'), std::string::npos);
}

const char MENU[] =
    "ENTER CHOICE OF FUNCTION DESIRED.\n"
    "A : To burn EAROM from jedec file input.\n"
    "B : To verify an EAROM already burned from a file.\n"
    "C : To single step through an EAROM.\n"
    "D : To fill an EAROM with a user input byte value.\n"
    "Q : TO QUIT PROGRAM.\n";

const char START[] =
    "Initializing 8255 .................\n"
    "Initialize complete................\n";

const char ERROR_SCREEN[] =
    "Initializing 8255 .................\n"
    "Initialize complete................\n"
    "Too many parameters passed, check parameters input.\n"
    "Hit enter to exit program.\n";

TEST(PlainMode, TheErrorScreenIsPlainLinesAndTheTypedLineIsEchoed) {
    // Each way of ending a typed line; the colours of the screen are dropped.
    for (const std::string line_end : {"\n", "\r\n", "\r"}) {
        const ChildRun run = run_sim({"a", "b"}, "ok" + line_end + "never read\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, std::string(ERROR_SCREEN) + "ok\n");
        expect_plain(run.output);
    }
}

TEST(PlainMode, TheEndOfInputAtAPromptEndsWithItsMessageAndStatus1) {
    const ChildRun run = run_sim({"a", "b"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(ERROR_SCREEN) + "\nEND OF OPERATOR INPUT.\n");

    // A line cut short by the end of the input answers no prompt either.
    const ChildRun cut = run_sim({"a", "b"}, "half");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.output, std::string(ERROR_SCREEN) + "half\nEND OF OPERATOR INPUT.\n");
}

TEST(PlainMode, TypedBytesCannotDriveTheTerminal) {
    // ESC, BEL and DEL never enter the line; the high bytes do (9Bh is the
    // 8-bit CSI), and, being no UTF-8, are written as "?".
    const ChildRun run = run_sim({"a", "b"}, "\x1b[2J\x07\x9b" "31m\x7f\x80\xdb\xff\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, std::string(ERROR_SCREEN) + "[2J?31m???\n");
    expect_plain(run.output);
}

TEST(PlainMode, AMenuSessionReadsLikeTheScreen) {
    // A wrong choice, the menu back by itself, then the word quit.
    const ChildRun run = run_sim({}, "x\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::string(START) + MENU + "x\nINVALID ENTRY, Enter to continue.......\n" + MENU + "quit\n");
    expect_plain(run.output);

    const ChildRun quit = run_sim({}, "Q\n");
    EXPECT_EQ(quit.status, 0);
    EXPECT_EQ(quit.output, std::string(START) + MENU + "Q\n");
}

TEST(PlainMode, TheEndOfInputEndsEveryPromptWithStatus1) {
    struct Case {
        const char* where;
        std::string input;
        std::string ending;  // the end of the transcript
    };
    const std::vector<Case> cases = {
        {"the menu", "", std::string(MENU) + "\nEND OF OPERATOR INPUT.\n"},
        {"a wrong choice's menu", "x\n", std::string(MENU) + "\nEND OF OPERATOR INPUT.\n"},
        {"the file-name prompt", "A\n", "A\nINPUT NAME OF FILE FOR CODE, INCLUDE PATH.\n\nEND OF OPERATOR INPUT.\n"},
        {"the verify's Enter prompt", "B\n/dev/null\n",
         "  P R E S S   E N T E R   T O   C O N T I N U E .\n\nEND OF OPERATOR INPUT.\n"},
    };
    for (const Case& at : cases) {
        SCOPED_TRACE(at.where);
        const ChildRun run = run_sim({}, at.input);
        EXPECT_EQ(run.status, 1);
        ASSERT_GE(run.output.size(), at.ending.size()) << run.output;
        EXPECT_EQ(run.output.substr(run.output.size() - at.ending.size()), at.ending) << run.output;
        // Said once: the program does not go on answering a closed input.
        EXPECT_EQ(run.output.find("END OF OPERATOR INPUT."), run.output.rfind("END OF OPERATOR INPUT."));
    }
}

TEST(PlainMode, ALineLongerThanThePromptsFieldIsCutAndTheRestPassedOver) {
    // Megabytes on one line, of text or of NUL bytes (which never enter a
    // line): the field takes its 126 characters, and the next line answers
    // the next prompt.
    const std::string cut(126, 'x');
    const ChildRun text = run_sim({}, std::string(5'000'000, 'x') + "\nQ\n");
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.output, std::string(START) + MENU + cut + "\nINVALID ENTRY, Enter to continue.......\n" + MENU + "Q\n");
    // An empty answer, and the line after it read and discarded.
    const ChildRun zeros = run_sim({}, std::string(5'000'000, '\0') + "\nx\nQ\n");
    EXPECT_EQ(zeros.status, 0);
    EXPECT_EQ(zeros.output,
              std::string(START) + MENU + "\nx\nINVALID ENTRY, Enter to continue.......\n" + MENU + "Q\n");
}

TEST(PlainMode, AnInputLineWithoutEndEndsTheRunAfter16MiB) {
    // /dev/zero never ends and never ends a line; neither does a file of one
    // line longer than any operator types.
    const ChildRun endless = fakes::run_child(
        {"/bin/sh", "-c", "exec \"$0\" </dev/zero", fakes::build_dir() + "/earom-sim"}, "",
        TIME_LIMIT_MS);
    EXPECT_FALSE(endless.timed_out);
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.output, std::string(START) + MENU + "\nNO LINE END IN 16 MB OF OPERATOR INPUT.\n");

    const ChildRun long_line = run_sim({}, "D\n" + std::string(17 * 1024 * 1024, '5') + "\n00\n");
    EXPECT_EQ(long_line.status, 1);
    EXPECT_EQ(long_line.output, std::string(START) + MENU + "D\nINPUT HEX DATA TO FILL EAROM WITH. ( TWO DIGITS MAX )\n" +
                                    std::string(126, '5') + "\nNO LINE END IN 16 MB OF OPERATOR INPUT.\n");
}

TEST(PlainMode, ARecordFileCannotDriveTheTerminal) {
    // The burn pass echoes the line it read before it finds it malformed.
    const fakes::TempFolder folder;
    const std::string path = folder.write("escapes.hex", "\x1b]0;owned\x07\x1b[2J:00000001FF\r\n:00000001FF\r\n");
    const ChildRun run = run_sim({path}, "");
    expect_plain(run.output);
    EXPECT_NE(run.output.find(">>\u2190]0;owned\u2022\u2190[2J:00000001FF<<"), std::string::npos) << run.output;
}

TEST(PlainMode, TextIsWrittenInTheLocalesTerms) {
    // A UTF-8 name typed (or piped) in, with an escape sequence after it.
    const std::string name = "\u00FCn\u00EFc\u00F8d\u00E9-\u20AC.hex";
    const std::string typed = name + "\x1b[2J\x9b" "31m";
    const struct {
        const char* language;
        std::string echo;
    } cases[] = {
        {"C.UTF-8", name + "[2J?31m"},  // ESC never enters the line; the lone 9Bh is no UTF-8
        {"C", "??n??c??d??-???.hex[2J?31m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const ChildRun run = run_sim({"a", "b"}, typed + "\n", c.language);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, std::string(ERROR_SCREEN) + c.echo + "\n");
        expect_plain(run.output);
    }
}

TEST(PlainMode, ARecordFileEchoIsPlainTextInEveryLocale) {
    const fakes::TempFolder folder;
    const std::string path = folder.write("utf8-escapes.hex", "\u00E9\x1b[2J\xc2\x9b" "1m\r\n");
    for (const char* language : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(language);
        const ChildRun run = run_sim({path}, "", language);
        expect_plain(run.output);
        EXPECT_EQ(run.output.find("\xc2\x9b"), std::string::npos) << run.output;
        const std::string echo = std::string(language) == "C" ? ">>???[2J??1m<<" : ">>\u00E9\u2190[2J??1m<<";
        EXPECT_NE(run.output.find(echo), std::string::npos) << run.output;
    }
}

}  // namespace
