// Defaults from settings files: which files, which wins, what a bad line
// says, and that a default never takes the place of the command line.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings_file.h"
#include "tests/support/child_process.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using app::CommandLine;
using app::Executable;
using app::SettingsText;

namespace {

// The texts are given in memory, so neither the file system nor an installed settings file plays a
// part. Their order is their rank: where two give the same setting, the earlier one's value
// stands.
CommandLine parsed(const std::vector<std::string>& words, const std::vector<SettingsText>& files,
                   Executable executable = Executable::earom) {
    // Element 0 is the program's name, which stays "earom" even where executable says earom_sim;
    // the words start at element 1. The vector borrows each word's characters, so words must not
    // change while argv is in use.
    std::vector<const char*> argv{"earom"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    // Unlike the argv of main, this one has no null pointer after its last word, so the count is
    // the only bound the parser is given.
    CommandLine line = app::parse_command_line(int(argv.size()), argv.data(), executable);
    // The settings come second because they need the finished line: what was typed decides which
    // defaults still have room and which apply to the run at all.
    app::apply_settings(line, files);
    return line;
}

// The fields in order: the name that messages use, whether the file exists, why it could not be
// read (empty when it could), and its text.
SettingsText user(const std::string& text) { return {"u.conf", true, "", text}; }
SettingsText system_file(const std::string& text) { return {"s.conf", true, "", text}; }

TEST(SettingsFile, TheCommandLineWinsOverTheUsersFileAndThatOverTheSystems) {
    // This text also mixes the forms a line may have: a comment, an empty line, a carriage return
    // before the line end, and an equals sign with and without blanks around it. The device
    // expected below ends in "parport1", so the carriage return must not become part of the value.
    const SettingsText mine = user("# mine\n\nport = /dev/parport1\r\nformat=srec\n");
    // Files merge setting by setting, not file by file: the port here loses to the user's, yet
    // quiet and trace are taken because the user's file does not give them.
    const SettingsText theirs = system_file("port = 0x278\nquiet\ntrace = t.log\n");
    CommandLine line = parsed({"--read=x"}, {mine, theirs});
    ASSERT_TRUE(line.action == app::Action::operation && line.operation == batch::Operation::read) << line.usage_error.text();
    EXPECT_EQ(line.port.device, "/dev/parport1");
    // A port is either a device path or an I/O address. The system's 0x278 must leave no trace
    // here, or the line would hold two ports at once.
    EXPECT_EQ(line.port.io_base, 0);
    // A default format ranks below a name's extension: it is not -F.
    EXPECT_FALSE(line.settings.format.has_value());
    EXPECT_EQ(line.settings.default_format, image::FileFormat::s_records);
    EXPECT_TRUE(line.settings.quiet);
    EXPECT_EQ(line.trace, "t.log");

    // The reverse of the case above: an address is typed and the user's file names a device, so
    // device must stay empty and io_base hold 0x3BC.
    line = parsed({"-p", "0x3bc", "-F", "bin", "--read=x"}, {mine, theirs});
    EXPECT_EQ(line.port.device, "");
    EXPECT_EQ(line.port.io_base, 0x3BC);
    EXPECT_EQ(line.settings.format, image::FileFormat::raw_binary);
    // A file is listed as read even if its values lost to the command line, as the port and format
    // of u.conf do here.
    EXPECT_EQ(line.settings_files, (std::vector<std::string>{"u.conf (read)", "s.conf (read)"}));
}

// Each setting with a value: the command line's own beats the user's file,
// which beats the system's, which is taken where nothing else gives it.
TEST(SettingsFile, EverySettingRanksTheCommandLineThenTheUsersFileThenTheSystems) {
    const struct {
        const char* name;
        const char* option;  // on the command line, before the value
        // A port given as a number would fill io_base, so the prefix makes the port's values
        // device paths: "/dev/typed", "/dev/mine" and "/dev/theirs" all show in port.device. The
        // file names need no prefix.
        const char* prefix;  // of each value
        // A plain function pointer is enough, as a lambda without captures converts to one. Each
        // reads back the one member that its setting fills.
        std::string (*taken)(const CommandLine&);
    } settings[] = {
        {"trace", "--trace=", "", [](const CommandLine& l) { return l.trace; }},
        {"log", "--log=", "", [](const CommandLine& l) { return l.log; }},
        {"port", "--port=", "/dev/", [](const CommandLine& l) { return l.port.device; }},
    };
    for (const auto& s : settings) {
        const std::string typed = std::string(s.prefix) + "typed";
        const std::string option = s.option + typed;
        const SettingsText mine = user(std::string(s.name) + " = " + s.prefix + "mine\n");
        const SettingsText theirs = system_file(std::string(s.name) + " = " + s.prefix + "theirs\n");
        // The option stands before the operation here and after it in the next check: its place
        // among the words must not change its rank.
        EXPECT_EQ(s.taken(parsed({option, "-b"}, {mine, theirs})), typed) << s.name;
        EXPECT_EQ(s.taken(parsed({"-b", option}, {mine, theirs})), typed) << s.name;
        EXPECT_EQ(s.taken(parsed({"-b"}, {mine, theirs})), s.prefix + std::string("mine")) << s.name;
        // The user's file does not exist here. In the next check it exists but holds only a
        // comment. Both must leave the system's value standing.
        EXPECT_EQ(s.taken(parsed({"-b"}, {{"u.conf", false, "", ""}, theirs})), s.prefix + std::string("theirs"))
            << s.name;
        EXPECT_EQ(s.taken(parsed({"-b"}, {user("# none\n"), theirs})), s.prefix + std::string("theirs")) << s.name;
    }
    // A format: -F beats both; the user's default beats the system's.
    const SettingsText mine = user("format = srec\n");
    const SettingsText theirs = system_file("format = bin\n");
    // The typed format and the default live in separate members, so this check reads format while
    // the next two read default_format. One shared member would lose the difference between -F and
    // a default, which the choice by extension depends on.
    EXPECT_EQ(parsed({"-F", "ihex", "--read=x"}, {mine, theirs}).settings.format, image::FileFormat::intel_hex);
    EXPECT_EQ(parsed({"--read=x"}, {mine, theirs}).settings.default_format, image::FileFormat::s_records);
    EXPECT_EQ(parsed({"--read=x"}, {user(""), theirs}).settings.default_format, image::FileFormat::raw_binary);
}

TEST(SettingsFile, ADefaultThatDoesNotApplyToTheRunIsPassedOver) {
    // One file serves both runs, since each setting is judged on its own: passing over one must
    // neither fail the line nor drop the others.
    const SettingsText file = user("format = srec\nonly-changed\nquiet\nport = /dev/parport1\n");
    // The menu takes none of them; earom-sim takes no port; a read no -u.
    CommandLine line = parsed({}, {file});
    EXPECT_EQ(line.action, app::Action::operator_face) << line.usage_error.text();
    EXPECT_FALSE(line.settings.default_format.has_value());
    EXPECT_FALSE(line.settings.quiet);
    // The port is the one setting of the four that the run without an operation does take.
    EXPECT_EQ(line.port.device, "/dev/parport1");
    line = parsed({"--read=x"}, {file}, Executable::earom_sim);
    EXPECT_TRUE(line.action == app::Action::operation && line.operation == batch::Operation::read) << line.usage_error.text();
    // The same port line that the earlier run took is now passed over without a usage error, while
    // quiet from the same text still holds below.
    EXPECT_EQ(line.port.device, "");
    EXPECT_FALSE(line.settings.only_changed);
    EXPECT_TRUE(line.settings.quiet);
}

TEST(SettingsFile, CommentsAfterBlanksQuotedValuesAndAByteOrderMark) {
    const struct {
        std::string text;
        std::string trace;  // the value taken
        bool quiet;
    } cases[] = {
        {"trace = lot.log  # the lot's trace\n", "lot.log", false},
        {"trace = lot.log\t# after a tab\n", "lot.log", false},
        {"trace = lot#1.log\n", "lot#1.log", false},  // not after a blank: part of the name
        {"trace =#1.log\n", "#1.log", false},
        {"trace = \"t t.txt\"\n", "t t.txt", false},
        {"trace = \"a # b\"  # and a comment\n", "a # b", false},
        {"trace = \"a # b\"# and a comment\n", "a # b", false},
        {"trace = \" both ends \"\n", " both ends ", false},
        {"trace = \"say \\\"hi\\\".txt\"\n", "say \"hi\".txt", false},
        {"trace = \"back\\\\slash\"\n", "back\\slash", false},
        {"trace = a\"b\n", "a\"b", false},  // a quote inside a value is its own
        {"quiet  # no progress line\n", "", true},
        {"quiet # a=b\n", "", true},
        {"  \t# an indented comment\nquiet\n", "", true},
        {"\xEF\xBB\xBFquiet\n", "", true},
        {"\xEF\xBB\xBF# a comment first\ntrace = t\n", "t", false},
    };
    for (const auto& c : cases) {
        // A blank check takes both trace and quiet, so a value missing from the result comes from
        // how the line was read, not from a setting passed over.
        const CommandLine line = parsed({"-b"}, {user(c.text)});
        ASSERT_TRUE(line.action == app::Action::operation && line.operation == batch::Operation::blank_check)
            << c.text << line.usage_error.text();
        EXPECT_EQ(line.trace, c.trace) << c.text;
        EXPECT_EQ(line.settings.quiet, c.quiet) << c.text;
    }
}

TEST(SettingsFile, ABadLineOrAnUnreadableFileIsAUsageErrorNamingItsPlace) {
    struct Case {
        // A list, highest rank first, because a fault may lie in the second file: the case with an
        // empty u.conf must name s.conf.
        std::vector<SettingsText> files;
        std::vector<std::string> words;
        std::string error;
    };
    const Case cases[] = {
        {{user("quiet\nprot = /dev/parport1\n")}, {"-b"},
         "u.conf:2: unknown setting 'prot' (the settings: only-changed, no-journal, format, port, trace, log, quiet)"},
        {{user("read = x\n")}, {"-b"}, "u.conf:1: unknown setting 'read' (the settings: only-changed, no-journal, format, port, "
                                       "trace, log, quiet)"},
        {{user("format = sreq\n")}, {}, "u.conf:1: setting 'format' needs ihex, srec or bin, not 'sreq'"},
        {{user("quiet = yes\n")}, {"-b"}, "u.conf:1: setting 'quiet' takes no value"},
        {{user("port\n")}, {"-b"}, "u.conf:1: setting 'port' needs a value (PORT)"},
        {{user("quiet\nquiet\n")}, {"-b"}, "u.conf:2: setting 'quiet' given twice"},
        {{user("trace = \"t t.txt\n")}, {"-b"}, "u.conf:1: setting 'trace' has a quote that is not closed"},
        {{user("trace = \"t\\\"\n")}, {"-b"}, "u.conf:1: setting 'trace' has a quote that is not closed"},
        {{user("trace = \"t\" t.txt\n")}, {"-b"}, "u.conf:1: setting 'trace' has text after its closing quote"},
        {{user("trace = \"\"\n")}, {"-b"}, "u.conf:1: setting 'trace' needs a value (FILE)"},
        {{user("quiet\n\xEF\xBB\xBFquiet\n")}, {"-b"},
         "u.conf:2: unknown setting '\\xEF\\xBB\\xBFquiet' (the settings: only-changed, no-journal, format, port, trace, log, "
         "quiet)"},
        {{user(""), system_file("\n\n  trace =  \n")}, {"-b"}, "s.conf:3: setting 'trace' needs a value (FILE)"},
        {{{"u.conf", true, "Permission denied", ""}}, {"-b"}, "u.conf: cannot read the settings: Permission denied"},
        // A default that the whole run cannot take, as the same option on the command line.
        {{user("quiet\ntrace = t\n")}, {"-b", "-p", "0x378", "-p", "0x278"},
         "u.conf:2: setting 'trace' does not apply to several programmers: trace one at a time"},
        {{user("trace = t\n")}, {"-b", "--repeat"}, "u.conf:1: setting 'trace' does not apply with --repeat: trace one chip at a time"},
        {{{"c.conf", false, "", ""}}, {"--config=c.conf", "-b"},
         "c.conf: cannot read the settings: No such file or directory"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parsed(c.words, c.files);
        EXPECT_EQ(line.action, app::Action::usage_error) << c.error;
        EXPECT_EQ(line.usage_error.text(), c.error);
        // The flag tells a fault in a settings file from one in the typed words, as the two are
        // reported differently: the file's place takes the position of the program's name.
        EXPECT_TRUE(line.usage_error_in_file);
    }
    // A fault on the command line is the one named: no file is read after it.
    const CommandLine wrong = parsed({"-b", "--bogus"}, {user("prot = x\n")});
    EXPECT_EQ(wrong.action, app::Action::usage_error);
    EXPECT_FALSE(wrong.usage_error_in_file) << wrong.usage_error.text();
    // The list stays empty although a text was handed over, which shows that the settings were not
    // looked at, rather than read and then outranked.
    EXPECT_TRUE(wrong.settings_files.empty());
    // A file that does not exist is passed over unless --config names it.
    const CommandLine line = parsed({"-b"}, {{"u.conf", false, "", ""}, system_file("quiet")});
    // The system's text here is "quiet" without a line end, so this also holds the rule that a
    // last line counts even if nothing closes it.
    EXPECT_TRUE(line.action == app::Action::operation && line.operation == batch::Operation::blank_check) << line.usage_error.text();
    EXPECT_TRUE(line.settings.quiet);
}

TEST(SettingsFile, ConfigAndNoConfigChooseTheFiles) {
    // Highest rank first, the same order in which apply_settings expects the texts. Swapping the
    // two would let the system's file win.
    const std::vector<std::string> both{"/home/u/.config/earom/earom.conf", "/etc/earom.conf"};
    EXPECT_EQ(app::settings_paths(parsed({}, {}), "/home/u/.config", "/etc/earom.conf"), both);
    // Without a folder for the user's settings that path is left out altogether; joining the empty
    // folder with the rest would give "/earom/earom.conf" at the root.
    EXPECT_EQ(app::settings_paths(parsed({}, {}), "", "/etc/earom.conf"),
              (std::vector<std::string>{"/etc/earom.conf"}));
    // The named file replaces both usual places instead of being added before them, so no setting
    // from them can slip in.
    EXPECT_EQ(app::settings_paths(parsed({"--config=my.conf"}, {}), "/home/u/.config", "/etc/earom.conf"),
              (std::vector<std::string>{"my.conf"}));
    EXPECT_TRUE(app::settings_paths(parsed({"--no-config"}, {}), "/home/u/.config", "/etc/earom.conf").empty());
    EXPECT_EQ(parsed({"--no-config", "--config=a"}, {}).usage_error.text(), "option '--config' cannot go with --no-config");
}

// Through the rig's files: --help names the files sought, a settings fault
// is written without the program's name and ends with status 2 before the
// port is touched.
TEST(SettingsFile, TheProgramReadsTheFilesAtItsPlaces) {
    const fakes::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "earom");
    folder.write("earom/earom.conf", "quiet\n");
    // The first place is a folder, to which "earom/earom.conf" is added; the second is a whole
    // path. No none.conf is written, so the system's file is missing whatever the machine has
    // installed.
    SettingsPlaces places{folder.path().string(), (folder.path() / "none.conf").string()};
    fakes::ProgramRig rig;
    // The rig is given a pointer, so places must live as long as the runs that use it.
    rig.settings_places = &places;
    EXPECT_EQ(rig.run({"--help"}), 0);
    const std::string& help = rig.files.standard_output;
    // The line end and two blanks before the path and the line end after it pin the whole line, so
    // that a longer path or another state cannot match.
    EXPECT_NE(help.find("\n  " + folder.path().string() + "/earom/earom.conf (read)\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  " + places.system_file + " (not found)\n"), std::string::npos) << help;

    folder.write("earom/earom.conf", "quiet\nformat = x\n");
    rig.clear_records();
    EXPECT_EQ(rig.run({"-b"}), 2);
    // The whole stream is compared: the program's name may stand only in the closing hint, not
    // before the file's name.
    EXPECT_EQ(rig.files.standard_error, folder.path().string() +
                                            "/earom/earom.conf:2: setting 'format' needs ihex, srec or bin, not 'x'\n"
                                            "Try 'earom-sim --help' for more information.\n");
    EXPECT_TRUE(rig.port.trace.empty());

    // From here on opening fails with "Permission denied". The file is still on disk, so the run
    // must report it instead of passing it over as one that does not exist.
    rig.files.open_error = EACCES;
    rig.files.standard_error.clear();
    EXPECT_EQ(rig.run({"-b"}), 2);
    EXPECT_NE(rig.files.standard_error.find("earom.conf: cannot read the settings: Permission denied\n"),
              std::string::npos)
        << rig.files.standard_error;
}

// A settings file is read whole through the one reader: an interrupted or
// short read reads on, a failed read and a file too large to be settings
// are a usage error naming the file.
TEST(SettingsFile, TheFileIsReadWholeAndAFailedReadOrAHugeFileIsNamed) {
    const fakes::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "earom");
    SettingsPlaces places{folder.path().string(), ""};
    const std::string file = folder.path().string() + "/earom/earom.conf";
    using Read = fakes::FakedFiles::ScriptedRead;
    const struct {
        std::string text;
        // Each entry is an error number and a count of bytes. For the 6 bytes of "quiet\n" the
        // first case has an interruption, then "qui", then "e", which leaves "t\n" to later reads.
        // A reader that stopped at the first short read would see the unknown setting "qui" and
        // end with status 2.
        std::vector<Read> reads;
        int status;
        std::string error;
    } cases[] = {
        {"quiet\n", {{EINTR, 0}, {0, 3}, {0, 1}}, 0, ""},
        {"quiet\n", {{EIO, 0}}, 2, file + ": cannot read the settings: Input/output error\n"},
        {std::string((1u << 20) + 1, '#'), {}, 2, file + ": cannot read the settings: larger than 1 MiB, not a settings file\n"},
    };
    for (const auto& c : cases) {
        folder.write("earom/earom.conf", c.text);
        // A new rig for each case, so that reads left over in one script cannot reach the next
        // case. The huge text is one byte over 1 MiB (1048577) and all '#', a valid comment, so
        // only its size can be at fault.
        fakes::ProgramRig rig;
        rig.settings_places = &places;
        rig.files.read_script.assign(c.reads.begin(), c.reads.end());
        EXPECT_EQ(rig.run({"-b"}), c.status) << c.error;
        if (c.status == 0) {
            EXPECT_EQ(rig.files.standard_error, "");  // quiet: no progress line
            EXPECT_EQ(rig.files.standard_output, "blank: all 2048 cells hold FF\n");
        } else {
            // An exact comparison: the message names the file without a line number, since the
            // fault is the file's and not a line's.
            EXPECT_EQ(rig.files.standard_error, c.error + "Try 'earom-sim --help' for more information.\n");
            EXPECT_TRUE(rig.port.trace.empty());
        }
    }
}

// A default format decides only where the name's extension does not: a raw
// backup restores whatever the settings say, and a file of another name is
// read in the default's format.
TEST(SettingsFile, ADefaultFormatNeverTakesThePlaceOfTheExtension) {
    const fakes::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "earom");
    folder.write("earom/earom.conf", "format = srec\n");
    SettingsPlaces places{folder.path().string(), ""};
    fakes::ProgramRig rig;
    rig.settings_places = &places;
    // The first check is the load itself: the name ends in .hex, so the file must be read as Intel
    // HEX although the settings say srec.
    ASSERT_EQ(rig.run({"--write=examples/counter.hex"}), 0) << rig.files.standard_error;
    // The first two names have an extension that decides the format. The third has one that
    // decides nothing, so only there does the default srec apply.
    for (const char* name : {"backup.bin", "backup.hex", "backup.dat"}) {
        const std::string path = (folder.path() / name).string();
        rig.files.standard_output.clear();
        ASSERT_EQ(rig.run({"--read=" + path}), 0) << rig.files.standard_error;
        const std::string bytes = fakes::read_file(path);
        const std::string kind = name;
        if (kind == "backup.bin") {
            // A raw image has one byte for each of the chip's 2048 cells and nothing around them;
            // S-records would be longer.
            EXPECT_EQ(bytes.size(), 2048u);
        } else {
            // The first character tells the text formats apart: a record of Intel HEX starts with
            // ':', an S-record with 'S'.
            EXPECT_EQ(bytes[0], kind == "backup.hex" ? ':' : 'S');
        }
        // Reading the file back goes through the choice of format again, so saving and loading
        // must agree on it for every name.
        EXPECT_EQ(rig.run({"--verify=" + path}), 0) << name << rig.files.standard_error;
    }
}

// Where the user's file is sought: XDG_CONFIG_HOME when it is an absolute
// path; otherwise (unset, empty or relative, which the base directory rules
// say to ignore) HOME's .config.
TEST(SettingsFile, ARelativeOrEmptyXdgConfigHomeIsIgnoredForHomesConfig) {
    const fakes::TempFolder folder;
    const std::string home = folder.path().string();
    // Made absolute because the last run changes the working folder before it starts the program;
    // a relative build folder would no longer lead there.
    const std::string sim = std::filesystem::absolute(fakes::build_dir() + "/earom-sim").string();
    const struct {
        // An entry with an equals sign sets the variable, to an empty value if nothing follows;
        // one without it, as in the last case, leaves the variable unset.
        std::vector<std::string> environment;
        std::string sought;
    } cases[] = {
        {{"XDG_CONFIG_HOME=" + home + "/xdg", "HOME=" + home}, home + "/xdg/earom/earom.conf"},
        {{"XDG_CONFIG_HOME=relative/xdg", "HOME=" + home}, home + "/.config/earom/earom.conf"},
        {{"XDG_CONFIG_HOME=", "HOME=" + home}, home + "/.config/earom/earom.conf"},
        {{"XDG_CONFIG_HOME", "HOME=" + home}, home + "/.config/earom/earom.conf"},
    };
    for (const auto& c : cases) {
        const fakes::ChildRun run = fakes::run_child({sim, "--help"}, "", 10000, c.environment);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find("\n  " + c.sought + " (not found)\n"), std::string::npos)
            << c.environment.front() << "\n" << run.output.substr(run.output.rfind("Settings files"));
    }
    // A relative XDG_CONFIG_HOME's file, though there from the working folder, is not read.
    std::filesystem::create_directories(folder.path() / "relative" / "earom");
    // The content is no valid setting, so that using this file would be a fault and not pass
    // unnoticed.
    folder.write("relative/earom/earom.conf", "bogus\n");
    // After the script, sh takes the next word as $0 (the program) and the one after as $1 (the
    // folder). The quotes keep a path with blanks in one piece, and exec puts the program in the
    // shell's place, so the status is the program's own.
    const fakes::ChildRun run = fakes::run_child(
        {"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" --help", sim, home}, "", 10000,
        {"XDG_CONFIG_HOME=relative", "HOME=" + home});
    EXPECT_EQ(run.status, 0) << run.output;
}

// The executable finds the user's file through XDG_CONFIG_HOME: its port is
// the one earom tries, unless -p or --no-config says otherwise.
TEST(SettingsFile, TheUsersPortIsTheOneEaromTries) {
    const fakes::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "earom");
    // No such device is expected to exist. The attempt to open it fails and the message names it,
    // which shows the chosen port without any hardware.
    folder.write("earom/earom.conf", "port = /dev/parport-from-settings\n");
    const std::string earom = fakes::build_dir() + "/earom";
    const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + folder.path().string()};
    struct Case {
        std::vector<std::string> words;
        std::string tried;
    };
    for (const Case& c : {Case{{"--self-test"}, "/dev/parport-from-settings"},
                          Case{{"-p", "/dev/parport-typed", "--self-test"}, "/dev/parport-typed"}}) {
        std::vector<std::string> command{earom};
        command.insert(command.end(), c.words.begin(), c.words.end());
        const fakes::ChildRun run = fakes::run_child(command, "", 10000, environment, true);
        // Status 1 is the port that did not open. A settings file refused as faulty would end with
        // 2, so this also shows that its line was accepted.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("open " + c.tried + ":"), std::string::npos) << run.output;
    }
    const fakes::ChildRun run =
        fakes::run_child({earom, "--no-config", "--self-test"}, "", 10000, environment, true);
    // Only the absence of the name is checked, not the status: which port is tried without the
    // settings, and whether it opens, may depend on the machine.
    EXPECT_EQ(run.output.find("parport-from-settings"), std::string::npos) << run.output;
}

}  // namespace
