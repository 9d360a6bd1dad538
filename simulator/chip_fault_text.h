// The faults of earom-sim's --chip-fault=FAULT: a weak chip or a broken cable
// to rehearse what the stability check, the verify and the self-test say.
//
//   stuck:ADDR:BIT:0|1         that bit of that cell always reads 0 (or 1)
//   flaky:ADDR:BIT[:PERCENT]   it reads the wrong way in PERCENT % of reads (10)
//   fading:ADDR:BIT            it reads as stored for the first pass over the
//                              chip and the wrong way afterwards
//   slow:MS                    every write cycle takes MS milliseconds
//   unplugged  unpowered  ready-stuck  select-open[:init|select-in]
//   data-stuck:LINE:0|1  data-short:LINE:LINE      (LINE 0 to 7, or D0 to D7)
//
// ADDR is hexadecimal (0 to 7FF, 0x allowed), the other numbers decimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/cable_faults.h"

namespace simulator {

class SimulatedProgrammer;

struct FaultPlan {
    struct BitFault {
        int address;
        int bit;
        int value;  // stuck: the level; flaky: the percent; fading: unused
    };
    std::vector<BitFault> stuck;
    std::vector<BitFault> flaky;
    std::vector<BitFault> fading;
    std::optional<uint32_t> write_time_us;
    CableFaults cable;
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
inline constexpr uint32_t SLOWEST_WRITE_MS = 60'000;

// Adds the fault that text names to plan: the empty string when it was
// taken, otherwise the one-line usage error naming text (and the FAULT it
// contradicts: a bit stuck at 0 and at 1, stuck and flaky).
std::string add_fault(FaultPlan& plan, const std::string& text);

// Gives the programmer every fault of the plan; the flaky bits draw their
// wrong reads from seed.
void apply_faults(const FaultPlan& plan, SimulatedProgrammer& programmer, uint32_t seed);

}  // namespace simulator
