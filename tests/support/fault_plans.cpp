/*
 * Gathers the fault texts into one plan and applies it to the rig's programmer only after every
 * text has parsed.
 */
#include "tests/support/fault_plans.h"

#include <gtest/gtest.h>

#include "simulator/chip_fault_text.h"

namespace fakes {

void plan_faults(ProgramRig& rig, const std::vector<std::string>& faults, uint32_t seed) {
    simulator::FaultPlan plan;
    for (const std::string& fault : faults) ASSERT_EQ(simulator::add_fault(plan, fault), "") << fault;
    simulator::apply_faults(plan, rig.programmer, seed);
}

}  // namespace fakes
