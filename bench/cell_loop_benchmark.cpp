// The fill's work without the menu: 2048 times WRITE_EAROM and READ_EAROM on
// the real clock, against a chip that stays busy for the simulated write time
// after every write pulse. Prints the wall time against the floor that the
// pauses and the write times set, and the CPU time as a share of the wall time.
// With --never-ready, one write against a chip whose ready line never comes:
// the time until the program gives up, and the CPU that the wait took.
// Not a test: it prints figures.
//
//   build/cell-loop-benchmark [cells]     (default 2048)
//   build/cell-loop-benchmark --never-ready
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bench/cpu_time.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "seam/backends.h"
#include "platform/process/real_clock.h"
#include "platform/speaker/silent_speaker.h"
#include "simulator/simulated_programmer.h"
#include "tests/support/silent_terminal.h"

namespace {

// The cable's registers and a ready line that drops for the write time when a
// write pulse ends (control word 0Ch taken on the strobe's releasing edge).
class BusyAfterPulsePort final : public platform::PrinterPort {
public:
    BusyAfterPulsePort(platform::Clock& clock, bool never_ready) : clock_(clock), never_ready_(never_ready) {}
    void write(uint16_t io_address, uint8_t value) override {
        if (io_address == PRINTER_DATA_REGISTER) data_ = value;
        if (io_address == PRINTER_CONTROL_REGISTER) {
            const bool strobe_released = (control_ & WRITE_STROBE) != 0 && (value & WRITE_STROBE) == 0;
            if (strobe_released && value == SELECT_CONTROL_WORD && data_ == RESET_WRITE_PULSE) {
                busy_until_us_ = clock_.now_us() + simulator::EAROM_WRITE_TIME_US;
            }
            control_ = value;
        }
    }
    uint8_t read(uint16_t io_address) override {
        if (io_address == PRINTER_STATUS_REGISTER) {
            return never_ready_ || clock_.now_us() < busy_until_us_ ? 0x00 : STATUS_CHIP_READY;
        }
        return data_;
    }

private:
    platform::Clock& clock_;
    bool never_ready_;
    uint8_t data_ = 0;
    uint8_t control_ = 0;
    uint64_t busy_until_us_ = 0;
};

int never_ready(platform::RealClock& clock) {
    const double cpu_before = cpu_seconds();
    const uint64_t start_us = clock.now_us();
    int status = 0;
    try {
        WRITE_EAROM(0, 0x5A);
    } catch (const platform::ProgramEnd& end) {
        status = end.status;
    }
    const double wall_s = double(clock.now_us() - start_us) / 1e6;
    const double cpu_s = cpu_seconds() - cpu_before;
    std::printf("one write against a chip that never becomes ready, real clock\n");
    std::printf("  ended with status %d after %.3f s   CPU %.3f s = %.1f %% of wall\n", status, wall_s, cpu_s,
                cpu_s / wall_s * 100.0);
    return status == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool no_ready = argc > 1 && std::strcmp(argv[1], "--never-ready") == 0;
    const int cells = argc > 1 && !no_ready ? std::atoi(argv[1]) : EAROM_CELLS;
    if (cells <= 0 || cells > EAROM_CELLS) {
        std::fprintf(stderr, "usage: cell-loop-benchmark [cells, 1 to 2048 | --never-ready]\n");
        return 2;
    }
    platform::RealClock clock;
    BusyAfterPulsePort port(clock, no_ready);
    platform::SilentSpeaker speaker;
    fakes::SilentTerminal terminal;  // nothing is shown or typed during the loop
    platform::install({&port, &clock, &speaker, &terminal});
    if (no_ready) return never_ready(clock);

    // A write is 6 register writes and the 1 ms between the pulse's two
    // writes, a read 5 register writes: 11 ms of pauses a cell.
    const double floor_s = cells * (11'000.0 + simulator::EAROM_WRITE_TIME_US) / 1e6;
    const double cpu_before = cpu_seconds();
    const uint64_t start_us = clock.now_us();
    try {
        for (int address = 0; address < cells; ++address) {
            WRITE_EAROM(int16_t(address), 0x5A);
            READ_EAROM(address);
        }
    } catch (const platform::ProgramEnd& end) {
        std::fprintf(stderr, "the loop ended the program (status %d)\n", end.status);
        return 1;
    }
    const double wall_s = double(clock.now_us() - start_us) / 1e6;
    const double cpu_s = cpu_seconds() - cpu_before;

    std::printf("%d cells written and read back on the real clock\n", cells);
    std::printf("  wall %.3f s   floor %.3f s   ratio %.4f\n", wall_s, floor_s, wall_s / floor_s);
    std::printf("  CPU %.3f s = %.1f %% of wall\n", cpu_s, cpu_s / wall_s * 100.0);
    return 0;
}
