// The simulator's faults given to a rig's chip as --chip-fault gives them,
// for the tests (each text must be taken, or the test fails there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/program_rig.h"

namespace fakes {

// The flaky bits draw their wrong reads from seed.
void plan_faults(ProgramRig& rig, const std::vector<std::string>& faults, uint32_t seed = 1);

}  // namespace fakes
