// Before an operation that costs many writes (--cell-test): its cost stated
// on the controlling terminal (the terminal installed while it is asked),
// and a yes awaited: "writes every cell 20 times (...); the chip is put back
// afterwards. Go on? [y/N] ". Only y or yes (either case) goes on.
#pragma once

#include <string>

namespace batch {

struct GoOn {
    bool yes = false;
    // With yes false: 0 for any other answer or the end of the input; the
    // status of the break key or an ending signal.
    int ending_status = 0;
};

GoOn ask_to_go_on(const std::string& cost);

}  // namespace batch
