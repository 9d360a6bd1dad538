// Names from outside the program reach the operator only shown: each byte
// outside printable ASCII as \xNN, wherever the name stands in a line (the
// log's, a settings file's, the program's own, the load file's), so that no
// name drives the terminal or splits a line.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;
using fakes::TempFolder;

namespace {

// The first byte of the text that is neither printable ASCII nor a line end, or npos.
size_t first_raw_byte(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 || byte >= 0x7F) && byte != '\n') return i;
    }
    return std::string::npos;
}

TEST(ShownNames, EveryNameInALineShowsItsControlBytesEscaped) {
    const std::string odd = "x\x1B[2J\ry";  // clears a terminal's screen, then overwrites the line
    const std::string shown = "x\\x1B[2J\\x0Dy";
    const TempFolder folder;
    std::filesystem::create_directory(folder.path() / odd);
    const std::string in_folder = (folder.path() / odd).string();
    const std::string shown_folder = (folder.path() / shown).string();
    const std::string settings = folder.write(odd + ".conf", "quiet\nbogus\n");
    const std::string good_settings = folder.write(odd + "-good.conf", "quiet\n");
    const struct Case {
        const char* what;
        std::vector<std::string> words;
        int status;
        std::string program_name = "earom-sim";
        int flush_error = 0;
    } cases[] = {
        {"a log that cannot be opened", {"--log=" + in_folder + "/no/run.jsonl", "-b"}, 1},
        {"a log that cannot be written", {"--log=" + in_folder + "/run.jsonl", "-b"}, 1, "earom-sim", EIO},
        {"a settings file that cannot be read", {"--config=" + in_folder + "/none.conf", "-b"}, 2},
        {"a settings file's bad line", {"--config=" + settings, "-b"}, 2},
        {"the settings files that --help lists", {"--config=" + good_settings, "--help"}, 0},
        {"the program's own name", {"--bogus"}, 2, odd},
        {"a load file that cannot be opened", {"-w", in_folder + "/none.hex"}, 1},
    };
    const SettingsPlaces places{(folder.path() / "home").string(), ""};
    for (const Case& c : cases) {
        ProgramRig rig;
        rig.settings_places = &places;
        rig.program_name = c.program_name;
        rig.files.flush_error = c.flush_error;
        EXPECT_EQ(rig.run(c.words), c.status) << c.what;
        const std::string lines = rig.files.standard_output + rig.files.standard_error;
        EXPECT_EQ(first_raw_byte(lines), std::string::npos) << c.what << ": " << lines;
        EXPECT_NE(lines.find(shown), std::string::npos) << c.what << ": " << lines;
    }
}

}  // namespace
