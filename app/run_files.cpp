#include "app/run_files.h"

#include <algorithm>
#include <iterator>

#include "app/journal_place_of.h"
#include "batch/journal_file.h"
#include "batch/operation_table.h"
#include "batch/read_manifest.h"
#include "seam/seam.h"

namespace app {
namespace {

using Names = std::vector<std::string>;

// The operation's own file, where it has one of this kind.
Names operation_file(const CommandLine& line, batch::OperationFile kind) {
    if (line.action != Action::operation || batch::operation_row(line.operation).file != kind) return {};
    return {line.arguments.file};
}

Names one_or_none(const std::string& name) { return name.empty() ? Names{} : Names{name}; }

// The journal of each programmer of an operation on the chip or on its
// journal (the others read nor write one), where the run keeps it.
Names journals(const CommandLine& line) {
    if (line.action != Action::operation) return {};
    const batch::OperationRow& row = batch::operation_row(line.operation);
    if (!row.reaches_port && !row.needs_journal) return {};
    const bool sim = line.executable == Executable::earom_sim;
    const size_t programmers = sim ? line.chips.size() : std::max<size_t>(line.ports.size(), 1);
    Names names;
    for (size_t i = 0; i < programmers; ++i) {
        CommandLine one = line;
        if (sim) one.chip = line.chips[i];
        if (!sim && !line.ports.empty()) {
            one.port = line.ports[i];
            one.port_words = {line.port_words[i]};
        }
        const batch::JournalPlace place = journal_place_of(one);
        if (!place.kept || place.folder.empty()) continue;
        // One programmer named twice is its own role's refusal.
        const std::string path = batch::journal_path(place);
        if (std::find(names.begin(), names.end(), path) == names.end()) names.push_back(path);
    }
    return names;
}

struct RoleRow {
    FileRole role;
    const char* option;   // how a line names the option that gives it: "--log"
    const char* setting;  // how a settings line names it: "log"; nullptr where none gives it
    const char* noun;     // "the log"
    bool only_read;       // the run only reads it
    int stream;           // the standard stream that "-" stands for; -1 where "-" is a name
    Names (*names)(const CommandLine& line);
};

// In the order of FileRole.
constexpr RoleRow ROLES[] = {
    {FileRole::journal, "", nullptr, "the journal", false, -1, journals},
    {FileRole::settings_file, "--config", nullptr, "the settings file", true, -1,
     [](const CommandLine& l) { return l.settings_read; }},
    {FileRole::load_file, "FILE", nullptr, "the load file", true, STANDARD_INPUT_HANDLE,
     [](const CommandLine& l) {
         // The burn of the FILE operand reads it (two or more make the error screen: counted all the same).
         if (l.action == Action::operator_face) return l.operands;
         // --compare's A and B.
         if (l.action == Action::operation && batch::operation_row(l.operation).file == batch::OperationFile::two_images) {
             return Names{l.arguments.file, l.arguments.second_file};
         }
         return operation_file(l, batch::OperationFile::load_file);
     }},
    {FileRole::chip_image, "--chip", nullptr, "the chip image", false, -1,
     [](const CommandLine& l) { return l.chips; }},
    {FileRole::read_target, "--read", nullptr, "the backup", false, STANDARD_OUTPUT_HANDLE,
     [](const CommandLine& l) { return operation_file(l, batch::OperationFile::read_target); }},
    {FileRole::manifest, "--manifest", nullptr, "the manifest", false, -1,
     [](const CommandLine& l) {
         const Names target = operation_file(l, batch::OperationFile::read_target);
         if (!l.settings.manifest || target.empty() || target.front() == "-") return Names{};
         return Names{batch::manifest_name(target.front())};
     }},
    {FileRole::trace, "--trace", "trace", "the trace", false, STANDARD_ERROR_HANDLE,
     [](const CommandLine& l) { return one_or_none(l.trace); }},
    {FileRole::log, "--log", "log", "the log", false, STANDARD_OUTPUT_HANDLE,
     [](const CommandLine& l) { return one_or_none(l.log); }},
};

constexpr bool rows_in_their_places() {
    for (size_t i = 0; i < std::size(ROLES); ++i) {
        if (static_cast<size_t>(ROLES[i].role) != i) return false;
    }
    return true;
}
static_assert(rows_in_their_places(), "each role's row at the place of its enumerator");

const RoleRow& row_of(FileRole role) { return ROLES[static_cast<size_t>(role)]; }

// The settings line that gave the option its value, or empty.
ShownText place_of(const CommandLine& line, const RoleRow& row) {
    if (row.setting == nullptr) return ShownText();
    for (const TakenSetting& taken : line.taken_settings) {
        if (taken.name == row.setting) return taken.place;
    }
    return ShownText();
}

// A name as the run's lines show it: "-" as its stream.
ShownText shown(const RunFile& file) {
    switch (file.stream) {
        case STANDARD_INPUT_HANDLE: return "on standard input";
        case STANDARD_OUTPUT_HANDLE: return "on standard output";
        case STANDARD_ERROR_HANDLE: return "on standard error";
        default: return ShownName(file.name);
    }
}

bool same_inode(const FILE_IDENTITY& a, const FILE_IDENTITY& b) {
    return a.kind != FILE_KIND::NONE && b.kind != FILE_KIND::NONE && a.device == b.device && a.inode == b.inode;
}

bool same_file(const RunFile& a, const RunFile& b) {
    if (a.stream >= 0 && a.stream == b.stream) return true;
    const FILE_IDENTITY& x = a.identity;
    const FILE_IDENTITY& y = b.identity;
    // A terminal or /dev/null takes any number of writers as a matter of course.
    if (x.kind == FILE_KIND::CHARACTER_DEVICE || y.kind == FILE_KIND::CHARACTER_DEVICE) return false;
    // Two standard streams share a pipe as a matter of course (2>&1); only a
    // regular file would take both of their bytes.
    if (a.stream >= 0 && b.stream >= 0) return x.kind == FILE_KIND::REGULAR_FILE && same_inode(x, y);
    if (!x.final_path.empty() && x.final_path == y.final_path) return true;
    return same_inode(x, y);
}

}  // namespace

RunFiles run_files_of(const CommandLine& line) {
    RunFiles files;
    for (const RoleRow& row : ROLES) {
        for (const std::string& name : row.names(line)) {
            RunFile file{row.role, name, name == "-" ? row.stream : -1, place_of(line, row), {}};
            if (file.stream >= 0) {
                FILE_IDENTIFY_HANDLE(file.stream, file.identity);
            } else {
                FILE_IDENTIFY(name.c_str(), file.identity);
            }
            files.files.push_back(file);
        }
    }
    return files;
}

SharedFile shared_file(const RunFiles& files) {
    const std::vector<RunFile>& all = files.files;
    for (size_t later = 1; later < all.size(); ++later) {
        for (size_t earlier = 0; earlier < later; ++earlier) {
            const RunFile& first = all[earlier];
            const RunFile& second = all[later];
            const RoleRow& named = row_of(first.role);
            const RoleRow& naming = row_of(second.role);
            if ((named.only_read && naming.only_read) || !same_file(first, second)) continue;
            if (first.role == second.role) return {ShownText(naming.option) + " names " + shown(first) + " twice"};
            const ShownText what = ShownText(" names ") + named.noun + " " + shown(first);
            if (second.place.empty()) return {naming.option + what};
            return {second.place + ": " + naming.setting + what, true};
        }
    }
    return {};
}

void refuse_shared_files(CommandLine& line) {
    if (line.action != Action::operator_face && line.action != Action::operation) return;
    const SharedFile shared = shared_file(run_files_of(line));
    if (shared.fault.empty()) return;
    line.action = Action::usage_error;
    line.usage_error = shared.fault;
    line.usage_error_in_file = shared.in_settings_file;
}

}  // namespace app
