#include "batch/chip_outcome.h"

namespace batch {
namespace {
ChipOutcome outcome;
}  // namespace

ChipOutcome& chip_outcome() { return outcome; }

void reset_chip_outcome() { outcome = ChipOutcome(); }

void note_fault_message(const std::string& text) {
    if (outcome.message.empty()) outcome.message = text;
}

}  // namespace batch
