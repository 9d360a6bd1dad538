// build/earom-sim in a real terminal: a shell in a detached tmux window runs
// it, keys are sent to it, and the window's text and colours are read back.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/records.h"
#include "tests/support/tmux_pane.h"

namespace {

using fakes::TmuxPane;

#define SKIP_WITHOUT_TMUX()                                                                   \
    do {                                                                                      \
        if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed: sudo apt-get install tmux"; \
    } while (false)

std::string sim() { return fakes::build_dir() + "/earom-sim"; }

// A shell in a window of that size whose terminal modes are noted first, so
// that a test can tell afterwards whether the program gave them back.
class Session {
public:
    Session(int columns, int rows) : pane(columns, rows) {
        char pattern[] = "/tmp/earom-term-XXXXXX";
        if (mkdtemp(pattern) != nullptr) dir = pattern;
        if (pane.started()) pane.run("ulimit -c 0; stty -g > " + dir + "/modes; clear");
        ready = pane.started() && !dir.empty() && pane.wait_for_absence("stty");
    }
    ~Session() {
        if (!dir.empty()) {
            std::remove((dir + "/modes").c_str());
            std::remove((dir + "/pid").c_str());
            rmdir(dir.c_str());
        }
    }
    // Runs the program from the shell; when it ends the shell writes
    // "status=N" and whether the terminal's modes are as before.
    void start(const std::string& program_line) {
        pane.run("sh -c 'echo $$ > " + dir + "/pid; exec " + program_line + "'; echo status=$?; stty -g | cmp -s - " +
                 dir + "/modes && echo modes-given-back");
    }
    // The row number (1 up) of the first row containing the text, 0 when none does.
    int row_of(const std::string& text) {
        const std::vector<std::string> rows = pane.rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].find(text) != std::string::npos) return int(i) + 1;
        }
        return 0;
    }
    std::string row(int number) {
        const std::vector<std::string> rows = pane.rows();
        return number >= 1 && number <= int(rows.size()) ? rows[size_t(number - 1)] : "";
    }
    // Waits for the program's end and checks its status, that the terminal
    // was given back and that the shell is usable.
    void expect_end(int status) {
        // Read from the same capture that found it: the shell's next line may
        // scroll a small pane at any moment.
        const std::string status_row = wait_for_row_text_starting("status=");
        ASSERT_FALSE(status_row.empty()) << pane.picture();
        EXPECT_EQ(status_row, "status=" + std::to_string(status)) << pane.picture();
        EXPECT_TRUE(pane.wait_for("modes-given-back", 3000)) << pane.picture();
        EXPECT_EQ(pane.format("#{alternate_on}#{cursor_flag}#{keypad_cursor_flag}"), "010")
            << "alternate screen, visible cursor, keypad mode";
        // The shell takes typed lines again, echoed by the terminal.
        pane.run("echo shell-$((6*7))");
        EXPECT_TRUE(pane.wait_for("shell-42", 3000)) << pane.picture();
        EXPECT_NE(row_of("echo shell-$((6*7))"), 0) << pane.picture();
    }
    // Waits until a row starts with the text; that row's whole text, empty
    // when none came.
    std::string wait_for_row_text_starting(const std::string& text) {
        for (int waited = 0; waited < 10000; waited += 20) {
            for (const std::string& row : pane.rows()) {
                if (row.rfind(text, 0) == 0) return row;
            }
            usleep(20000);
        }
        return "";
    }
    // Waits until the row shows exactly this text.
    bool wait_for_row(int number, const std::string& text) {
        for (int waited = 0; waited < 10000; waited += 20) {
            if (row(number) == text) return true;
            usleep(20000);
        }
        return false;
    }
    pid_t program_pid() { return pid_t(std::atoi(fakes::read_file(dir + "/pid").c_str())); }

    TmuxPane pane;
    std::string dir;
    bool ready = false;
};

#define START_SESSION(name, columns, rows)      \
    SKIP_WITHOUT_TMUX();                        \
    Session name(columns, rows);                \
    ASSERT_TRUE(name.ready) << name.pane.picture()

const std::vector<std::pair<std::string, std::pair<int, int>>> MENU_LINES = {
    {"ENTER CHOICE OF FUNCTION DESIRED.", {20, 8}},
    {"A : To burn EAROM from jedec file input.", {10, 12}},
    {"B : To verify an EAROM already burned from a file.", {10, 14}},
    {"C : To single step through an EAROM.", {10, 16}},
    {"D : To fill an EAROM with a user input byte value.", {10, 18}},
    {"Q : TO QUIT PROGRAM.", {10, 20}},
};

// The menu's first screen, not scrolled and with no operation's lines under it.
bool wait_for_menu(Session& session) {
    for (int waited = 0; waited < 60000; waited += 20) {
        if (session.row(8).find("ENTER CHOICE OF FUNCTION DESIRED.") != std::string::npos &&
            session.row(20).find("Q : TO QUIT PROGRAM.") != std::string::npos && session.row(23).empty()) {
            return true;
        }
        usleep(20000);
    }
    return false;
}

void expect_menu(Session& session) {
    for (const auto& [text, place] : MENU_LINES) {
        const int row = session.row_of(text);
        EXPECT_EQ(row, place.second) << text << "\n" << session.pane.picture();
        EXPECT_EQ(int(session.row(row).find(text)) + 1, place.first) << text;
    }
}

TEST(TmuxTerminal, TheErrorScreenIsBlackOnLightGreyThenWhiteBlinkingAndStaysAfterTheEnd) {
    START_SESSION(session, 80, 25);
    session.start(sim() + " a b");
    ASSERT_TRUE(session.pane.wait_for("Hit enter to exit program.")) << session.pane.picture();
    EXPECT_EQ(session.pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(session.pane.format("#{cursor_x},#{cursor_y}"), "0,4");

    const std::vector<std::string> styled = session.pane.styled_rows();
    ASSERT_GE(styled.size(), 4u);
    EXPECT_EQ(styled[0], "Initializing 8255 .................");  // the terminal's own colours
    EXPECT_EQ(styled[1], "Initialize complete................");
    std::vector<int> error = fakes::leading_style(styled[2]);
    std::sort(error.begin(), error.end());
    EXPECT_EQ(error, (std::vector<int>{30, 47})) << styled[2];
    const std::vector<int> hit = fakes::leading_style(styled[3]);
    const auto has = [&hit](int parameter) { return std::find(hit.begin(), hit.end(), parameter) != hit.end(); };
    EXPECT_TRUE(has(5)) << styled[3];
    EXPECT_TRUE(has(97) || (has(1) && has(37))) << styled[3];
    EXPECT_TRUE(has(40)) << styled[3];

    session.pane.press({"Enter"});
    session.expect_end(2);
    // What the program showed stays; the shell goes on under its last line.
    EXPECT_EQ(session.row(1), "Initializing 8255 .................");
    EXPECT_EQ(session.row(4), "Hit enter to exit program.");
    EXPECT_EQ(session.row(6), "status=2") << session.pane.picture();
}

TEST(TmuxTerminal, ArrowAndFunctionKeysNeverEnterATypedLine) {
    START_SESSION(session, 80, 25);
    session.start(sim() + " a b");
    ASSERT_TRUE(session.pane.wait_for("Hit enter to exit program.")) << session.pane.picture();
    session.pane.type("ab");
    session.pane.press({"Left", "Up", "F1", "Home", "DC", "PPage"});
    session.pane.type("\x1b[57;5u");  // a key the terminal description does not know
    session.pane.type("X");
    session.pane.press({"BSpace"});
    session.pane.type("c\u00e9\u2591");  // typed glyphs of the PC's set are its codes 82h and B0h
    ASSERT_TRUE(session.pane.wait_for("abc\u00e9\u2591")) << session.pane.picture();
    EXPECT_EQ(session.row(5), "abc\u00e9\u2591") << session.pane.picture();
    session.pane.press({"Enter"});
    session.expect_end(2);
}

TEST(TmuxTerminal, CtrlCAtAPromptEndsWithStatus255AndTheShellIsUsable) {
    START_SESSION(session, 80, 25);
    session.start(sim() + " a b");
    ASSERT_TRUE(session.pane.wait_for("Hit enter to exit program.")) << session.pane.picture();
    session.pane.type("typed");
    ASSERT_TRUE(session.pane.wait_for("typed")) << session.pane.picture();
    session.pane.press({"C-c"});
    session.expect_end(255);
    EXPECT_EQ(session.row(5), "typed^C") << session.pane.picture();
}

TEST(TmuxTerminal, CtrlZIsACharacterAndDoesNotSuspendTheProgram) {
    START_SESSION(session, 80, 25);
    session.start(sim() + " a b");
    ASSERT_TRUE(session.pane.wait_for("Hit enter to exit program.")) << session.pane.picture();
    session.pane.press({"C-z", "C-s"});
    session.pane.type("still here");
    ASSERT_TRUE(session.pane.wait_for("still here")) << session.pane.picture();
    session.pane.press({"Enter"});
    session.expect_end(2);
}

TEST(TmuxTerminal, EndingSignalsGiveTheTerminalBack) {
    struct Case {
        int signal;
        int status;  // -1: any failure status (a sanitizer may report the crash itself)
    };
    for (const Case& ending : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGQUIT, 128 + SIGQUIT}, Case{SIGSEGV, -1}}) {
        SCOPED_TRACE(strsignal(ending.signal));
        START_SESSION(session, 80, 25);
        session.start(sim() + " a b");
        ASSERT_TRUE(session.pane.wait_for("Hit enter to exit program.")) << session.pane.picture();
        const pid_t pid = session.program_pid();
        ASSERT_GT(pid, 1);
        ASSERT_EQ(kill(pid, ending.signal), 0);
        if (ending.status >= 0) {
            session.expect_end(ending.status);
            EXPECT_EQ(session.row_of("^C"), 0) << "only the break key writes its mark\n" << session.pane.picture();
        } else {
            const std::string status_row = session.wait_for_row_text_starting("status=");
            ASSERT_FALSE(status_row.empty()) << session.pane.picture();
            EXPECT_NE(status_row, "status=0") << session.pane.picture();
            EXPECT_TRUE(session.pane.wait_for("modes-given-back", 3000)) << session.pane.picture();
            EXPECT_EQ(session.pane.format("#{cursor_flag}#{keypad_cursor_flag}"), "10");
        }
    }
}

TEST(TmuxTerminal, ASmallWindowShowsTheSizeNeededKeepsTheScreenAndStillAnswers) {
    START_SESSION(session, 60, 20);
    session.start(sim() + " a b");
    // (20 - 1) / 2 = row 10 (counted from 0: the 10th row is 9), centred in 60 columns.
    const std::string size_line = "Window 60 x 20: enlarge to 80 x 25";
    ASSERT_TRUE(session.wait_for_row(10, std::string((60 - size_line.size()) / 2, ' ') + size_line))
        << session.pane.picture();
    EXPECT_EQ(session.row_of("Hit enter to exit program."), 0);
    const std::string typed = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-*/=!";  // 68
    session.pane.type(typed);

    session.pane.resize(80, 25);
    EXPECT_TRUE(session.wait_for_row(5, typed)) << session.pane.picture();
    EXPECT_EQ(session.row(4), "Hit enter to exit program.");
    EXPECT_EQ(session.row_of("enlarge"), 0);

    // Too narrow for the whole line: the short one. Enter still answers the
    // prompt, and the last screen's lines are left for the operator to read.
    session.pane.resize(30, 10);
    EXPECT_TRUE(session.wait_for_row(5, "      30x10: need 80x25")) << session.pane.picture();
    session.pane.press({"Enter"});
    session.expect_end(2);
    EXPECT_NE(session.row_of("Hit enter to exit program."), 0) << session.pane.picture();
}

TEST(TmuxTerminal, TerminalsThatCannotDrawScreensGetPlainLines) {
    struct Case {
        const char* name;
        const char* environment;
    };
    for (const Case& kind : {Case{"TERM unset", "-u TERM"}, Case{"TERM unknown", "TERM=no-such-terminal"},
                             Case{"TERM=dumb", "TERM=dumb"}}) {
        SCOPED_TRACE(kind.name);
        START_SESSION(session, 80, 25);
        session.start(std::string("env ") + kind.environment + " " + sim() + " a b");
        ASSERT_TRUE(session.pane.wait_for("Hit enter to exit program.")) << session.pane.picture();
        const int hit = session.row_of("Hit enter to exit program.");
        for (const std::string& styled : session.pane.styled_rows()) {
            EXPECT_EQ(styled.find('\x1b'), std::string::npos) << "colours in plain mode: " << styled;
        }
        session.pane.type("once");
        session.pane.press({"Enter"});
        session.expect_end(2);
        EXPECT_EQ(session.row(hit + 1), "once") << session.pane.picture();  // echoed by the terminal only
        EXPECT_EQ(session.row(hit + 2), "status=2") << session.pane.picture();
    }
}

TEST(TmuxTerminal, TheMenuStandsAtItsColumnsAndRows) {
    START_SESSION(session, 80, 25);
    session.start(sim());
    ASSERT_TRUE(session.pane.wait_for("Q : TO QUIT PROGRAM.")) << session.pane.picture();
    expect_menu(session);
    EXPECT_EQ(session.row_of("Initializing 8255"), 0);  // cleared by the menu's first screen
    EXPECT_EQ(session.pane.format("#{cursor_x},#{cursor_y}"), "29,21");  // the answer at column 30, row 22
    session.pane.type("q");
    session.pane.press({"Enter"});
    session.expect_end(0);
}

TEST(TmuxTerminal, AWrongChoiceShowsItsMessageAndTheMenuComesBackByItself) {
    START_SESSION(session, 80, 25);
    session.start(sim());
    ASSERT_TRUE(session.pane.wait_for("Q : TO QUIT PROGRAM.")) << session.pane.picture();
    session.pane.type("x");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for("INVALID ENTRY, Enter to continue.......")) << session.pane.picture();
    EXPECT_EQ(session.row(22), std::string(29, ' ') + "x");
    EXPECT_EQ(session.row(23), "INVALID ENTRY, Enter to continue.......");
    // No key is pressed: after the tone and the pause the menu is back.
    ASSERT_TRUE(session.pane.wait_for_absence("INVALID ENTRY")) << session.pane.picture();
    ASSERT_TRUE(wait_for_menu(session)) << session.pane.picture();
    expect_menu(session);
    session.pane.type("Q");
    session.pane.press({"Enter"});
    session.expect_end(0);
}

TEST(TmuxTerminal, CtrlCAtTheMenuEndsWithStatus255) {
    START_SESSION(session, 80, 25);
    session.start(sim());
    ASSERT_TRUE(session.pane.wait_for("Q : TO QUIT PROGRAM.")) << session.pane.picture();
    session.pane.press({"C-c"});
    ASSERT_TRUE(session.wait_for_row(22, std::string(29, ' ') + "^C")) << session.pane.picture();
    session.expect_end(255);
}

// Ctrl-C during the menu's fill: the progress line is erased, and "^C"
// stands alone at the start of its row.
TEST(TmuxTerminal, CtrlCDuringTheFillErasesTheProgressLineThenWritesItsMark) {
    START_SESSION(session, 80, 25);
    session.start(sim());
    ASSERT_TRUE(wait_for_menu(session)) << session.pane.picture();
    session.pane.type("D");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for("INPUT HEX DATA TO FILL EAROM WITH.")) << session.pane.picture();
    session.pane.type("5A");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for("/2048 cells ", 20000)) << session.pane.picture();
    session.pane.press({"C-c"});
    // The screen is drawn in one refresh, which a capture may cut: wait until
    // the row of the mark (one up, as its line end scrolled the last row)
    // holds it alone.
    bool alone = false;
    for (int waited = 0; waited < 10000 && !alone; waited += 20) {
        const int row = session.row_of("^C");
        alone = row != 0 && session.row(row) == "^C" && session.row_of("cells") == 0;
        if (!alone) usleep(20000);
    }
    EXPECT_TRUE(alone) << session.pane.picture();
    session.expect_end(255);
}

TEST(TmuxTerminal, TheMenuInA40By10WindowComesBackWithTheKeysTypedMeanwhile) {
    START_SESSION(session, 40, 10);
    session.start(sim());
    ASSERT_TRUE(session.wait_for_row(5, "   Window 40 x 10: enlarge to 80 x 25")) << session.pane.picture();
    EXPECT_EQ(session.row_of("ENTER CHOICE"), 0);
    session.pane.type("q");
    session.pane.resize(80, 25);
    ASSERT_TRUE(session.wait_for_row(22, std::string(29, ' ') + "q")) << session.pane.picture();
    expect_menu(session);
    EXPECT_EQ(session.pane.format("#{cursor_x},#{cursor_y}"), "30,21");
    session.pane.press({"Enter"});
    session.expect_end(0);
}

TEST(TmuxTerminal, AUtf8NameTypedOnTheFullScreenBurnsItsFile) {
    START_SESSION(session, 80, 25);
    const std::string name = session.dir + "/\u00FCn\u00EFc\u00F8d\u00E9-\u20AC.hex";
    std::ofstream(name, std::ios::binary) << fakes::read_file("examples/counter.hex");
    session.start(sim());
    ASSERT_TRUE(session.pane.wait_for("Q : TO QUIT PROGRAM.")) << session.pane.picture();
    session.pane.type("A");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for("INPUT NAME OF FILE FOR CODE, INCLUDE PATH.")) << session.pane.picture();
    session.pane.type(name);
    // o-slash and the euro sign have no glyph on the PC: each is one stand-in.
    const std::string shown = session.dir + "/\u00FCn\u00EFc\u25A0d\u00E9-\u25A0.hex";
    ASSERT_TRUE(session.wait_for_row(24, shown)) << session.pane.picture();
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for("JEDEC RECORD READ IN AS")) << session.pane.picture();
    ASSERT_TRUE(wait_for_menu(session)) << session.pane.picture();
    session.pane.type("Q");
    session.pane.press({"Enter"});
    session.expect_end(0);
    std::remove(name.c_str());
}

TEST(TmuxTerminal, WithTheOutputInAPipeATypedLineAppearsOnce) {
    START_SESSION(session, 80, 25);
    session.start(sim() + " a b | cat");
    ASSERT_TRUE(session.pane.wait_for("Hit enter to exit program.")) << session.pane.picture();
    const int hit = session.row_of("Hit enter to exit program.");
    session.pane.type("once");
    session.pane.press({"Enter"});
    session.expect_end(0);  // cat's status
    EXPECT_EQ(session.row(hit + 1), "once") << session.pane.picture();
    EXPECT_EQ(session.row(hit + 2), "status=0") << session.pane.picture();
}

TEST(TmuxTerminal, ABurnFromTheMenuThenAnExamineShowsTheBurnedBytes) {
    START_SESSION(session, 80, 25);
    session.start(sim());
    ASSERT_TRUE(session.pane.wait_for("Q : TO QUIT PROGRAM.")) << session.pane.picture();
    session.pane.type("A");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for("INPUT NAME OF FILE FOR CODE, INCLUDE PATH.")) << session.pane.picture();
    session.pane.type("examples/counter.hex");
    session.pane.press({"Enter"});
    // The burn returns to the menu without waiting.
    ASSERT_TRUE(session.pane.wait_for("JEDEC RECORD READ IN AS")) << session.pane.picture();
    ASSERT_TRUE(wait_for_menu(session)) << session.pane.picture();

    session.pane.type("C");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for(" Enter starting hex address to read EAROM.")) << session.pane.picture();
    EXPECT_EQ(session.row(20), "          Enter starting hex address to read EAROM.");
    session.pane.type("0");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for(" Enter ending hex address to read EAROM.")) << session.pane.picture();
    session.pane.type("F");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for(" Enter   S (single-step)   or   B (block-mode)")) << session.pane.picture();
    session.pane.type("B");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for("Enter to display next 16 addresses.")) << session.pane.picture();

    // The image's bytes are address times 7 plus 3.
    const char* const hex = "0123456789ABCDEF";
    for (int address = 0; address < 16; ++address) {
        const int data = (address * 7 + 3) & 0xFF;
        const std::string expected = " ADDRESS = >" + std::to_string(address) + "<  DATA = >" + std::to_string(data) +
                                     "<    HEX DATA = " + (data >= 16 ? std::string(1, hex[data >> 4]) : "") +
                                     hex[data & 15] + "    HEX ADDR = " + hex[address];
        EXPECT_EQ(session.row(address + 1), expected);
    }
    EXPECT_EQ(session.row(17), "Enter to display next 16 addresses.");
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for(" Hit Enter to return to menu.")) << session.pane.picture();
    session.pane.press({"Enter"});
    ASSERT_TRUE(session.pane.wait_for("Q : TO QUIT PROGRAM.")) << session.pane.picture();
    session.pane.type("Q");
    session.pane.press({"Enter"});
    session.expect_end(0);
}

}  // namespace
