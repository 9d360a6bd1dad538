#include "batch/cable_check.h"

#include <string>
#include <vector>

#include "batch/report.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "seam/hex_digits.h"
#include "seam/seam.h"

namespace batch {
namespace {

// Values that are harmless wherever a broken select line may send them: on
// port C they leave the read enable (bit 5) and the write pulse (bit 6) at 0;
// as a control word they reset a bit of port C (bit 7 and bit 0 clear).
constexpr uint8_t PROBE_FIRST = 0x12;
constexpr uint8_t PROBE_SECOND = 0x04;

// How long a write cycle left over from before may keep the ready line busy.
constexpr uint64_t READY_SETTLE_US = 50'000;

std::string hex2(unsigned value) { return hex_digits(value & 0xFF, 2) + "h"; }

// A line of the cable as the operator finds it on the connector: "INIT (pin 16)".
std::string line_and_pin(const std::string& name, int pin) { return name + " (pin " + std::to_string(pin) + ")"; }
std::string named(const CABLE_LINE& line) { return line_and_pin(line.name, line.pin); }
// The board signal a line reaches, with its pin on the 8255: "the 8255's A0 (pin 9)".
std::string reached(const CABLE_LINE& line) {
    return std::string(line.board_signal) + " (pin " + std::to_string(line.board_pin) + ")";
}
// "D3 (pin 5; 8255 D3, pin 31)": the connector's pin and the 8255's.
std::string data_line(int bit) {
    return "D" + std::to_string(bit) + " (pin " + std::to_string(DATA_LINE_PINS[bit]) + "; 8255 D" +
           std::to_string(bit) + ", pin " + std::to_string(PPI_DATA_BUS_PINS[bit]) + ")";
}

struct Reading {
    char port;
    uint8_t wrote;
    uint8_t read;
};

uint8_t write_then_read(char port, uint8_t value) {
    WRITE_8255(port, value);
    return static_cast<uint8_t>(read_8255_port(port));
}

// Walking ones, then walking zeros.
std::vector<uint8_t> walking_patterns() {
    std::vector<uint8_t> patterns;
    for (int bit = 0; bit < 8; ++bit) patterns.push_back(static_cast<uint8_t>(1u << bit));
    for (int bit = 0; bit < 8; ++bit) patterns.push_back(static_cast<uint8_t>(~(1u << bit)));
    return patterns;
}

// The cable's data lines seen through every reading of both ports: a line
// that never changes is stuck; two lines that always read alike are shorted;
// ports that never change at all did not take the mode word.
std::vector<std::string> data_line_diagnoses(const std::vector<Reading>& readings) {
    std::vector<std::string> found;
    uint8_t ever_one = 0, ever_zero = 0;
    for (const Reading& r : readings) {
        ever_one |= r.read;
        ever_zero |= static_cast<uint8_t>(~r.read);
    }
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t mask = static_cast<uint8_t>(1u << bit);
        if ((ever_one & mask) == 0) found.push_back("data line " + data_line(bit) + " stuck at 0");
        if ((ever_zero & mask) == 0) found.push_back("data line " + data_line(bit) + " stuck at 1");
    }
    if (!found.empty()) return found;

    // Whether every reading of a port gave the same value.
    const auto constant = [&](char port) {
        const Reading* first = nullptr;
        for (const Reading& r : readings) {
            if (r.port != port) continue;
            if (first == nullptr) first = &r;
            if (r.read != first->read) return false;
        }
        return true;
    };
    if (constant('A') && constant('B')) {
        found.push_back("the 8255 does not take its mode word (80h): ports A and B read the same whatever is "
                        "written; check data line " + data_line(7) + " for a short to another line");
        return found;
    }
    for (int i = 0; i < 8; ++i) {
        for (int j = i + 1; j < 8; ++j) {
            bool alike = true;
            for (const Reading& r : readings) alike = alike && (((r.read >> i) & 1) == ((r.read >> j) & 1));
            if (alike) found.push_back("data lines " + data_line(i) + " and " + data_line(j) + " shorted together");
        }
    }
    if (found.empty()) {
        for (const Reading& r : readings) {
            if (r.read != r.wrote) {
                found.push_back(std::string("port ") + r.port + " reads back " + hex2(r.read) + " after " +
                                hex2(r.wrote) + " was written");
                break;
            }
        }
    }
    return found;
}

class CableCheck {
public:
    int run() {
        WRITE_8255('D', MODE_ALL_OUTPUTS);
        const bool answers = check_answer();
        const bool selects = answers && check_select_lines();
        if (selects) {
            check_walking('A', "port A (data to the chip)");
            check_walking('B', "port B (low address lines)");
            report_data_lines();
        } else {
            result("walking ones and zeros on ports A and B: not run (the checks above must pass first)");
        }
        if (answers) check_ready();
        // Every latch back to 0: no address and no data left on the chip.
        WRITE_8255('D', MODE_ALL_OUTPUTS);
        result(failed_ ? "self-test failed" : "self-test passed: the port, the cable and the 8255 work");
        return failed_ ? FAULT_STATUS : DONE_STATUS;
    }

private:
    // The check's lines hold its own words and the cable's line names only.
    void result(const std::string& text) { report_result(ShownText::own(text)); }
    void fault(const std::string& text) {
        failed_ = true;
        report_fault(ShownText::own(text));
    }

    bool check_answer() {
        // Both ports written before either is read: a port that is really the
        // other one then reads back the other's value.
        WRITE_8255('A', PROBE_FIRST);
        WRITE_8255('B', PROBE_SECOND);
        const uint8_t a1 = static_cast<uint8_t>(read_8255_port('A'));
        const uint8_t b1 = static_cast<uint8_t>(read_8255_port('B'));
        WRITE_8255('A', PROBE_SECOND);
        WRITE_8255('B', PROBE_FIRST);
        const uint8_t a2 = static_cast<uint8_t>(read_8255_port('A'));
        const uint8_t b2 = static_cast<uint8_t>(read_8255_port('B'));
        probe_ = {a1, b1, a2, b2};
        // The probe's readings count with the walking patterns' for the data lines.
        readings_ = {{'A', PROBE_FIRST, a1}, {'B', PROBE_SECOND, b1}, {'A', PROBE_SECOND, a2}, {'B', PROBE_FIRST, b2}};
        if (a1 == b1 && b1 == a2 && a2 == b2) {
            result("8255 answers on the data lines: no");
            fault("no 8255 answers: every read gives " + hex2(a1) +
                  " whatever was written; check that the cable is plugged in at both ends and that the board has "
                  "power");
            return false;
        }
        result("8255 answers on the data lines: yes");
        return true;
    }

    bool check_select_lines() {
        const auto [a1, b1, a2, b2] = probe_;
        if (a1 == b1 && a2 == b2) {
            result("register select lines: port A and port B are the same register");
            fault("port A reads back port B's pattern: " + named(SELECT_A0_LINE) + " does not reach " +
                  reached(SELECT_A0_LINE) + "; check that line of the cable");
            return false;
        }
        if (b1 == b2 && a1 != a2) {
            result("register select lines: port B does not answer");
            fault("port B reads " + hex2(b1) + " whatever was written: " + named(SELECT_A1_LINE) +
                  " does not reach " + reached(SELECT_A1_LINE) + "; check that line of the cable");
            return false;
        }
        result("register select lines " + named(SELECT_A0_LINE) + " and " + named(SELECT_A1_LINE) + ": ok");
        return true;
    }

    void check_walking(char port, const char* name) {
        int wrong = 0;
        for (const uint8_t pattern : walking_patterns()) {
            const uint8_t read = write_then_read(port, pattern);
            readings_.push_back({port, pattern, read});
            wrong += read != pattern;
        }
        WRITE_8255(port, 0);
        result(std::string(name) + ", walking ones and zeros: " +
               (wrong == 0 ? std::string("ok") : std::to_string(wrong) + " of 16 patterns read back wrong"));
    }

    // Readings that are all right give no diagnosis: every line was seen at 0
    // and at 1, the patterns tell each line from every other, and nothing
    // read back otherwise.
    void report_data_lines() {
        for (const std::string& diagnosis : data_line_diagnoses(readings_)) fault(diagnosis);
    }

    void check_ready() {
        const uint64_t until = PLATFORM_NOW_US() + READY_SETTLE_US;
        bool ready = false;
        while (!(ready = CHIP_READY()) && PLATFORM_NOW_US() < until) {
            PLATFORM_PAUSE_US(1000);
        }
        if (ready) {
            result("ready line " + named(READY_LINE) + ": ready");
            return;
        }
        result("ready line " + named(READY_LINE) + ": busy");
        fault("the ready line stays busy with no write in progress: " + named(READY_LINE) +
              " is stuck busy; check that line and the chip in its socket");
    }

    bool failed_ = false;
    struct {
        uint8_t a1, b1, a2, b2;
    } probe_{};
    std::vector<Reading> readings_;
};

}  // namespace

int cable_check(const OperationSettings&) { return CableCheck().run(); }

}  // namespace batch
