// --repeat: between two chips, the question on the controlling terminal
// (the terminal installed while it is asked): "chip 3 done; insert the next
// chip and press Enter, or q and Enter to end".
#pragma once

namespace batch {

struct NextChip {
    bool another = false;  // Enter: the same operation on the next chip
    // With another false: 0 for q, the end of the terminal's input or the
    // break key; the status of an ending signal (SIGTERM, SIGHUP).
    int ending_status = 0;
};

NextChip ask_for_next_chip(int chips_done);

}  // namespace batch
