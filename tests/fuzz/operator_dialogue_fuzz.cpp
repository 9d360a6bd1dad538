// Arbitrary typed lines through the menu, examine, fill, and the passes'
// prompts, on the simulated programmer and the virtual clock. The target types
// one line each time the program starts reading one, so it knows which prompt
// each line answers, and judges what the chip did between two reads:
//   - the menu, examine, a verify and a failed open never write;
//   - a fill writes all 2048 cells with the value typed when it is 00 to FF
//     taken whole, in hexadecimal digits only, on a line of at most 79
//     characters, and nothing otherwise; the chip has one weak cell, whose bit 7 always
//     reads 0, so a fill of 80h or more stops after writing it;
//   - a burn of the folder's one record file writes exactly its records;
//   - a burn of typed records writes only values that a typed record which
//     passed every check puts at that address;
//   - a line with the break key ends the program there with status 255.
// Names typed at a file prompt are kept inside the target's folder ('/' is
// typed as '_'), so that no name reaches a device or a file of the machine.
// The target changes the current folder while it runs: give libFuzzer an
// absolute -artifact_prefix, or a crash's input is written into that folder.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "tests/fuzz/reference_model.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

namespace {

using fakes::chip_of;
using fakes::lowest_free_descriptor;
using fakes::menu_is_asking;
using reference::require;

// A chip that is ready again soon after each write, so that a fill costs some
// 100 000 port accesses instead of half a million; the cable protocol is the same.
constexpr uint32_t FAST_WRITE_TIME_US = 100;

// Bit 7 of this cell always reads 0.
constexpr int WEAK_CELL = 0x400;
constexpr uint8_t WEAK_BIT = 0x80;

const std::string RECORD_FILE_NAME = "r";
const std::string RECORD_FILE = fakes::hex_record(0x010, {0x01, 0x02, 0x03}) + "\r\n" +
                                fakes::hex_record(0x7FD, {0xA0, 0xA1, 0xA2}) + "\r\n" + fakes::end_record() + "\r\n";

// A folder that holds only the record file, the current folder during a run.
class InFolder {
public:
    InFolder() {
        static const fakes::TempFolder folder;
        static const bool written = !folder.write(RECORD_FILE_NAME, RECORD_FILE).empty();
        require(written && ::getcwd(back_, sizeof back_) != nullptr && ::chdir(folder.path().c_str()) == 0,
                "cannot enter the fuzz folder");
    }
    ~InFolder() { require(::chdir(back_) == 0, "cannot leave the fuzz folder"); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    char back_[4096];
};

// What the program may do to the chip until its next read.
enum class Expect {
    NO_WRITE,
    FILL,         // every cell holds fill_value, one pulse each
    RECORD_FILE,  // the record file's image over the chip
    TYPED_BURN,   // only values of good typed records
};

class Dialogue {
public:
    Dialogue(fakes::ProgramRig& rig, const std::string& keys) : rig_(rig), keys_(keys) {
        chip_ = chip_of(rig_);
        pulses_ = rig_.programmer.write_pulses();
    }

    // At the start of each line the program reads.
    void at_line_read() {
        judge_interval();
        rig_.port.trace.clear();
        rig_.keyboard.screens_at_reads.clear();
        rig_.keyboard.transcript.clear();
        if (menu_is_asking(rig_.keyboard)) state_ = State::MENU_ANSWER;
        if (next_ >= keys_.size()) return;  // the input ends here

        const size_t end = keys_.find(reference::ENTER_BYTE, next_);
        std::string line = keys_.substr(next_, end == std::string::npos ? std::string::npos : end - next_);
        next_ = end == std::string::npos ? keys_.size() : end + 1;
        const bool at_name_prompt = state_ == State::BURN_NAME || state_ == State::VERIFY_NAME;
        if (at_name_prompt) {
            for (char& c : line) c = c == '/' ? '_' : c;
        }
        const bool with_enter = end != std::string::npos;
        type(line, with_enter);
        if (line.find(char(reference::BREAK_BYTE)) != std::string::npos) {
            break_typed_ = true;
            expect_ = Expect::NO_WRITE;
            return;
        }
        // A prompt whose line the input ends in ends the program; only a line
        // of record data is still used.
        if (!with_enter && state_ != State::TYPED_RECORDS) {
            expect_ = Expect::NO_WRITE;
            return;
        }
        act_on(line);
    }

    // After the program ended with this status.
    void at_end(int status) {
        judge_interval();
        require(status == 0 || status == 1 || status == 255, "the dialogue ended with an undocumented status");
        require(!break_typed_ || status == 255, "a break key did not end the program with 255");
        require(status != 0 || state_ == State::QUIT, "the program ended with 0 without being asked to quit");
        const std::string report = "TRY AGAIN, BAD EAROM WRITE !!!!!!!!!\n";
        const std::string& shown = rig_.keyboard.transcript;
        require(!fill_failed_ || (status == 1 && shown.size() >= report.size() &&
                                  shown.compare(shown.size() - report.size(), report.size(), report) == 0),
                "a fill that failed did not end the program with its report");
        require(rig_.programmer.violations().empty(), "the dialogue broke the cable protocol");
    }

private:
    enum class State { OTHER, MENU_ANSWER, BURN_NAME, VERIFY_NAME, TYPED_RECORDS, FILL_VALUE, QUIT };

    void type(const std::string& line, bool with_enter) {
        for (unsigned char c : line) {
            if (c == reference::BREAK_BYTE) {
                rig_.keyboard.press_break(255);
            } else if (c == reference::BACKSPACE_BYTE) {
                rig_.keyboard.key(KEY_CODE_BACKSPACE);
            } else {
                rig_.keyboard.key(c);
            }
        }
        if (with_enter) rig_.keyboard.key(KEY_CODE_ENTER);
    }

    int64_t typed_base_ = 0;  // set by the typed extended address records

    void act_on(const std::string& line) {
        const reference::TypedLine typed_line = reference::typed_line(line, false);
        const std::string& typed = typed_line.text;
        expect_ = Expect::NO_WRITE;
        switch (state_) {
            case State::MENU_ANSWER: {
                const char choice = typed.empty() ? '\r' : typed[0];
                state_ = State::OTHER;
                if (choice == 'A' || choice == 'a') state_ = State::BURN_NAME;
                if (choice == 'B' || choice == 'b') state_ = State::VERIFY_NAME;
                if (choice == 'D' || choice == 'd') state_ = State::FILL_VALUE;
                if (choice == 'Q' || choice == 'q') state_ = State::QUIT;
                break;
            }
            case State::BURN_NAME:
                state_ = State::OTHER;
                if (typed == RECORD_FILE_NAME) expect_ = Expect::RECORD_FILE;
                if (typed.empty()) {
                    state_ = State::TYPED_RECORDS;
                    allowed_.clear();
                    typed_base_ = 0;
                }
                break;
            case State::TYPED_RECORDS: {
                const reference::TypedLine record = reference::typed_line(line, true);
                for (const auto& [address, value] : reference::record_outcome(record.text, typed_base_).bytes) {
                    allowed_[address].insert(value);
                }
                expect_ = Expect::TYPED_BURN;
                break;
            }
            case State::FILL_VALUE: {
                state_ = State::OTHER;
                const bool all_digits = std::all_of(typed.begin(), typed.end(),
                                                    [](unsigned char c) { return reference::hex_digit(c) >= 0; });
                if (all_digits && !typed_line.cut && !reference::hex_value_above(typed, 0xFF)) {
                    expect_ = Expect::FILL;
                    fill_value_ = uint8_t(reference::hex_value(typed));
                }
                break;
            }
            case State::VERIFY_NAME:
            case State::OTHER:
            case State::QUIT:
                state_ = State::OTHER;
                break;
        }
    }

    void judge_interval() {
        const reference::Chip now = chip_of(rig_);
        const int pulses = rig_.programmer.write_pulses() - pulses_;
        switch (expect_) {
            case Expect::NO_WRITE:
                require(pulses == 0 && now == chip_, "the chip was written where nothing may write");
                break;
            case Expect::FILL: {
                // Every cell, or up to the weak one when the value needs its bit.
                const int last = (fill_value_ & WEAK_BIT) != 0 ? WEAK_CELL : reference::CELLS - 1;
                reference::Chip filled = chip_;
                std::fill(filled.begin(), filled.begin() + last + 1, fill_value_);
                require(now == filled && pulses == last + 1, "a fill left the chip other than typed");
                fill_failed_ = last == WEAK_CELL;
                expect_ = Expect::NO_WRITE;
                break;
            }
            case Expect::RECORD_FILE:
                require(now == reference::burn(RECORD_FILE, chip_).chip, "a burn of the record file went wrong");
                expect_ = Expect::NO_WRITE;
                break;
            case Expect::TYPED_BURN:
                for (int address = 0; address < reference::CELLS; ++address) {
                    const uint8_t value = now[size_t(address)];
                    if (value == chip_[size_t(address)]) continue;
                    const auto allowed = allowed_.find(address);
                    require(allowed != allowed_.end() && allowed->second.count(value) == 1,
                            "a typed burn wrote a value no good record asked for");
                }
                break;
        }
        chip_ = now;
        pulses_ = rig_.programmer.write_pulses();
    }

    fakes::ProgramRig& rig_;
    const std::string keys_;
    size_t next_ = 0;
    State state_ = State::OTHER;
    Expect expect_ = Expect::NO_WRITE;
    uint8_t fill_value_ = 0;
    std::map<int, std::set<uint8_t>> allowed_;
    bool break_typed_ = false;
    bool fill_failed_ = false;
    reference::Chip chip_{};
    int pulses_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const InFolder in_folder;
    const int free_descriptor = lowest_free_descriptor();
    fakes::ProgramRig rig;
    rig.port.keeps_trace = false;
    rig.keyboard.keeps_screens = false;
    rig.programmer.set_write_time_us(FAST_WRITE_TIME_US);
    rig.programmer.stick_bits(WEAK_CELL, WEAK_BIT, 0);
    Dialogue dialogue(rig, std::string(reinterpret_cast<const char*>(data), size));
    rig.keyboard.at_each_line_read = [&] { dialogue.at_line_read(); };
    const int status = rig.run();
    dialogue.at_end(status);
    require(fakes::read_file(RECORD_FILE_NAME) == RECORD_FILE, "the record file changed");
    require(lowest_free_descriptor() == free_descriptor, "a run left a file open");
    return 0;
}
