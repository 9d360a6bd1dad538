// --line-test: the eleven address lines and the eight data lines between the
// 8255 and the chip's socket, each named with the 8255 pin to check when it
// does not reach the socket, in about a second and a few dozen writes.
//
// It first runs the cable check (batch/cable_check.h), which writes no cell:
// a fault of the cable ends it there with the check's lines, status 1. Then
// it reads 24 probe cells (address_probes in line_diagnosis.h), writes the
// data lines' patterns through cell 0, and writes distinct bytes into the
// probes whose reads cannot already tell the address lines apart (at most
// 24 writes); at the end it puts back every cell it changed with the value
// read before, and reads each back. Status 0 when every line reaches the
// socket, 3 when a line (or a probed cell) is at fault, 1 for a fault of the
// cable or of the run. The break key and the ending signals stop it; the
// cells are put back before it ends with their status.
#pragma once

#include "batch/operation_settings.h"

namespace batch {

int line_test(const OperationSettings& settings);

}  // namespace batch
