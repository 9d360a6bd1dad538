// The cable check (--self-test): checks the printer port, the cable and the
// 8255, and writes no cell of the chip (the write pulse and the read enable
// stay 0 throughout).
// With the 8255 in mode 80h it writes walking ones and zeros to ports A and B
// and reads each back through the read cycle (an output port reads back its
// latch), then reads the ready line. One line per check on standard output;
// each fault found, in the cable's own terms with its printer-port pin, on
// standard error. Returns 0 when every check passed, 1 otherwise.
#pragma once

#include "batch/operation_settings.h"

namespace batch {

int cable_check(const OperationSettings& settings);

}  // namespace batch
