// The faults of earom-sim's --chip-fault=FAULT: a weak chip or a broken cable
// to rehearse what the stability check, the verify and the self-test say.
//
//   stuck:ADDR:BIT:0|1         that bit of that cell always reads 0 (or 1)
//   flaky:ADDR:BIT[:PERCENT]   it reads the wrong way in PERCENT % of reads (10)
//   fading:ADDR:BIT[:PASSES]   it reads as stored for the first PASSES passes
//                              over the chip (1) and the wrong way afterwards
//   slow:MS                    every write cycle takes MS milliseconds
//   transition:ADDR:BIT:rise|fall   a write cannot take that bit from 0 to 1
//                              (rise) or from 1 to 0 (fall)
//   coupling:ADDR:BIT:VICTIM:VBIT   a write that changes that bit inverts
//                              bit VBIT of the cell VICTIM
//   decoder:ADDR:ADDR2         ADDR2 reaches the cell of ADDR (two addresses, one cell)
//   unplugged  unpowered  ready-stuck  select-open[:init|select-in]
//   data-stuck:LINE:0|1  data-short:LINE:LINE      the cable's data lines
//   address-stuck:ALINE:0|1  address-open:ALINE  address-short:ALINE:ALINE
//   chip-data-stuck:LINE:0|1  chip-data-open:LINE  chip-data-short:LINE:LINE
//                              the traces between the 8255 and the socket
//
// ADDR is hexadecimal (0 to 7FF, 0x allowed), the other numbers decimal; LINE
// is 0 to 7 or D0 to D7, ALINE 0 to 10 or A0 to A10.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/cable_faults.h"
#include "simulator/chip_faults.h"
#include "simulator/socket_faults.h"

namespace simulator {

class SimulatedProgrammer;

struct FaultPlan {
    struct BitFault {
        int address;
        int bit;
        int value;  // stuck: the level; flaky: the percent; fading: the passes
    };
    std::vector<BitFault> stuck;
    std::vector<BitFault> flaky;
    std::vector<BitFault> fading;
    std::vector<BitFault> transition;  // value: 1 cannot rise, 0 cannot fall
    std::vector<ChipFaults::Coupling> couplings;
    std::vector<ChipFaults::SharedCell> shared_cells;
    std::optional<uint32_t> write_time_us;
    CableFaults cable;
    SocketFaults socket;
    // What each bit of a cell and each data line has been given, and by which
    // FAULT: a second FAULT that says otherwise contradicts it.
    struct Claim {
        std::string what;     // "bit 0 of cell 010", "data line D3"
        std::string meaning;  // "stuck at 1", "flaky 10 %"
        std::string given;
    };
    std::vector<Claim> claims;
};

inline constexpr int DEFAULT_FLAKY_PERCENT = 10;
inline constexpr int MOST_FADING_PASSES = 100;
inline constexpr uint32_t SLOWEST_WRITE_MS = 60'000;

// Adds the fault that text names to plan: the empty string when it was
// taken, otherwise the one-line usage error naming text (and the FAULT it
// contradicts: a bit stuck at 0 and at 1, stuck and flaky).
std::string add_fault(FaultPlan& plan, const std::string& text);

// Gives the programmer every fault of the plan; the flaky bits draw their
// wrong reads from seed.
void apply_faults(const FaultPlan& plan, SimulatedProgrammer& programmer, uint32_t seed);

}  // namespace simulator
