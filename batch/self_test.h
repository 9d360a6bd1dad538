// --self-test: checks the printer port, the cable and the 8255 and writes no
// cell of the chip. Returns the exit status (0 when every check passed).
#pragma once

#include "batch/operation_settings.h"

namespace batch {

int self_test(const OperationSettings& settings);

}  // namespace batch
