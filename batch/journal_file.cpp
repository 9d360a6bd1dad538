#include "batch/journal_file.h"

#include <cerrno>

#include "batch/report.h"
#include "console/break_key.h"
#include "seam/hex_digits.h"
#include "image/sha1_text.h"
#include "seam/seam.h"
#include "seam/whole_file.h"

namespace batch {
namespace {

// A name this long leaves room for the replacement file's ".NAME.PID.part"
// within the 255 bytes a file name may have.
constexpr size_t LONGEST_NAME = 200;

const char* kind_word(ProgrammerKind kind) {
    switch (kind) {
        case ProgrammerKind::device: return "device";
        case ProgrammerKind::io_base: return "io";
        case ProgrammerKind::chip_image: return "chip";
    }
    return "";
}

bool kept_as_it_is(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '+';
}


// The whole file at handle into text: 0, or the error that stopped it
// (EFBIG for a file larger than any journal).
int read_all(int handle, std::string& text) {
    return read_to_end([&](char* bytes, uint32_t capacity, uint32_t& count) { return FILE_READ(handle, bytes, capacity, count); },
                       [] { ACT_ON_BREAK(); }, LARGEST_JOURNAL, text);
}

// Not a regular file where the journal should be (a folder, a FIFO): the
// reason of its fault line.
constexpr int NOT_A_REGULAR_FILE = -1;

// Locks the file at handle and checks that path still names it: a writer
// that replaced the journal (renamed a new one over it) did so holding the
// lock of the file now gone, which is then of no use (ESTALE: open it again).
int lock_named_file(int handle, const std::string& path, bool exclusive) {
    if (const int error = FILE_LOCK(handle, exclusive)) return error;
    FILE_IDENTITY held;
    FILE_IDENTITY named;
    if (const int error = FILE_IDENTIFY_HANDLE(handle, held)) return error;
    if (const int error = FILE_IDENTIFY(path.c_str(), named)) return error;
    if (named.kind == FILE_KIND::NONE || named.device != held.device || named.inode != held.inode) return ESTALE;
    return 0;
}

// An empty journal made under its name through a replacement file, so that
// the new name is on the disk with the folder flushed: 0, or the error.
int make_empty_journal(const std::string& path) {
    REPLACEMENT_FILE file{-1, {}, {}};
    if (const int error = FILE_CREATE_REPLACEMENT(path.c_str(), file)) return error;
    int error = FILE_FLUSH_TO_DISK(file.handle);
    FILE_CLOSE(file.handle);
    if (error == 0) error = FILE_RENAME(file.temporary, file.target, false);
    if (error != 0) FILE_REMOVE(file.temporary);
    // Another run made it meanwhile: that one serves.
    return error == EEXIST ? 0 : error;
}

}  // namespace

std::string journal_file_name(ProgrammerKind kind, const std::string& programmer) {
    std::string name;
    for (size_t i = 0; i < programmer.size(); ++i) {
        const char c = programmer[i];
        if (c == '/') {
            if (i > 0) name += '-';
        } else if (kept_as_it_is(c)) {
            name += c;
        } else {
            name += '%' + hex_digits(static_cast<unsigned char>(c), 2);
        }
    }
    // A very long path: its start, then the SHA-1 of the whole name.
    if (name.size() > LONGEST_NAME) name = name.substr(0, LONGEST_NAME - 41) + "~" + image::sha1_text(name);
    return std::string(kind_word(kind)) + "-" + name + ".journal";
}

std::string journal_path(const JournalPlace& place) {
    return place.folder + "/" + journal_file_name(place.kind, place.programmer);
}

ShownText journal_fault(const JournalPlace& place, const ShownText& reason) {
    const ShownText folder =
        place.folder.empty() ? ShownText("$XDG_STATE_HOME/earom") : ShownText(ShownName(place.folder));
    return "cannot keep the journal in " + folder + ": " + reason + "; give --no-journal to write without one";
}

JournalLook look_at_journal(const JournalPlace& place) {
    JournalLook look;
    if (!place.kept || place.folder.empty()) return look;
    const std::string path = journal_path(place);
    std::string text;
    // A journal replaced while it was being opened is opened again.
    for (int attempt = 0;; ++attempt) {
        int handle = -1;
        if (const int error = FILE_OPEN_FOR_READING(path.c_str(), handle)) {
            if (error != ENOENT) {
                look.state = JournalLook::State::unreadable;
                look.error = error;
            }
            return look;
        }
        int error = lock_named_file(handle, path, false);
        if (error == 0) error = read_all(handle, text);
        FILE_CLOSE(handle);
        if (error == ESTALE && attempt < 3) continue;
        if (error == EWOULDBLOCK || error == ESTALE) {
            look.state = JournalLook::State::in_use;
            return look;
        }
        if (error != 0) {
            look.state = JournalLook::State::unreadable;
            look.error = error;
            return look;
        }
        break;
    }
    journal::JournalReading reading = journal::read_journal(text);
    if (!reading.journal) {
        look.state = JournalLook::State::damaged;
        look.damaged_record = reading.damaged_record;
        return look;
    }
    look.state = JournalLook::State::read;
    look.journal = std::move(*reading.journal);
    return look;
}

OpenJournal::OpenJournal(const OperationSettings& settings, const char* what_is_spared) {
    const JournalPlace& place = settings.journal;
    if (place.folder.empty()) end_with_fault(journal_fault(place, "neither XDG_STATE_HOME nor HOME is set"));
    if (const int error = FILE_MAKE_FOLDERS(place.folder.c_str())) {
        end_with_fault(journal_fault(place, ERROR_NUMBER_TEXT(error)));
    }
    path_ = journal_path(place);
    // The constructor that ends the run leaves no handle open.
    const auto refuse = [&](const ShownText& text) {
        close();
        end_with_fault(text);
    };
    bool tidied = false;
    int stale = 0;
    for (;;) {
        bool in_use = false;
        const int error = open_and_lock(in_use);
        // Replaced while it was being opened: opened again.
        if (error == ESTALE && ++stale < 4) {
            close();
            continue;
        }
        if (in_use) {
            refuse("the journal " + ShownName(path_) + " is in use by another run on " +
                   ShownName(place.shown_programmer) + "; let that run end first");
        }
        if (error == NOT_A_REGULAR_FILE) refuse(journal_fault(place, ShownName(path_) + " is not a regular file"));
        if (error != 0) refuse(journal_fault(place, ERROR_NUMBER_TEXT(error)));
        std::string text;
        if (const int read_error = read_journal_text(text)) {
            refuse(journal_fault(place, ShownName(path_) + ": " +
                                            (read_error == EFBIG ? "larger than any journal"
                                                                 : ERROR_NUMBER_TEXT(read_error))));
        }
        journal::JournalReading reading = journal::read_journal(text);
        if (!reading.journal) {
            close();
            report_file_fault(path_, 0,
                                  "record " + decimal(reading.damaged_record) + " is damaged; " + what_is_spared);
            END_PROGRAM(FAULT_STATUS);
        }
        journal_ = std::move(*reading.journal);
        const bool full = journal_.runs.size() >= JOURNAL_RUNS_KEPT;
        if (tidied || !(full || journal_.unfinished_tail || journal_.spent_bytes > JOURNAL_SPENT_BYTES)) return;
        if (const int rewrite_error = write_again(JOURNAL_RUNS_KEPT - 1)) {
            refuse(journal_fault(place, ERROR_NUMBER_TEXT(rewrite_error)));
        }
        // The lock held is of the file replaced: the new one is opened and locked.
        close();
        tidied = true;
    }
}

OpenJournal::~OpenJournal() { close(); }

void OpenJournal::close() {
    if (handle_ >= 0) FILE_CLOSE(handle_);
    handle_ = -1;
}

int OpenJournal::next_run_number() const { return journal_.runs.empty() ? 1 : journal_.runs.back().record.number + 1; }

int OpenJournal::open_and_lock(bool& in_use) {
    FILE_IDENTITY identity;
    if (const int error = FILE_IDENTIFY(path_.c_str(), identity)) return error;
    if (identity.kind == FILE_KIND::NONE) {
        if (const int error = make_empty_journal(path_)) return error;
    } else if (identity.kind != FILE_KIND::REGULAR_FILE) {
        return NOT_A_REGULAR_FILE;
    }
    if (const int error = FILE_OPEN_FOR_APPENDING(path_.c_str(), handle_)) {
        handle_ = -1;
        return error;
    }
    const int error = lock_named_file(handle_, path_, true);
    in_use = error == EWOULDBLOCK;
    return error;
}

int OpenJournal::read_journal_text(std::string& text) {
    int handle = -1;
    if (const int error = FILE_OPEN_FOR_READING(path_.c_str(), handle)) return error;
    const int error = read_all(handle, text);
    FILE_CLOSE(handle);
    return error;
}

int OpenJournal::write_again(size_t keep) {
    const std::string text = journal::compacted_text(journal_, keep);
    REPLACEMENT_FILE file{-1, {}, {}};
    if (const int error = FILE_CREATE_REPLACEMENT(path_.c_str(), file)) return error;
    int error = FILE_WRITE(file.handle, text.data(), static_cast<uint32_t>(text.size()));
    if (error == 0) error = FILE_FLUSH_TO_DISK(file.handle);
    FILE_CLOSE(file.handle);
    if (error == 0) error = FILE_RENAME(file.temporary, file.target, true);
    if (error != 0) FILE_REMOVE(file.temporary);
    return error;
}

int OpenJournal::append(const std::string& line, bool flush) {
    if (failure_ != 0) return failure_;
    int error = FILE_WRITE(handle_, line.data(), static_cast<uint32_t>(line.size()));
    if (error == 0 && flush) error = FILE_FLUSH_TO_DISK(handle_);
    failure_ = error;
    return error;
}

}  // namespace batch
