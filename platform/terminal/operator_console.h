// The operator's terminal for an executable: full-screen when standard input
// and output are both terminals of a known type, plain lines otherwise; and the
// handlers of the break key and of the ending signals, installed before the
// terminal is set up. The terminal is given back when this object goes.
#pragma once

#include <memory>

#include "seam/backends.h"

namespace platform {

class OperatorConsole {
public:
    OperatorConsole();
    ~OperatorConsole();
    OperatorConsole(const OperatorConsole&) = delete;
    OperatorConsole& operator=(const OperatorConsole&) = delete;

    Terminal& terminal() { return *terminal_; }
    // True for the full-screen terminal. In plain mode tones stay silent.
    bool interactive() const { return interactive_; }

private:
    std::unique_ptr<Terminal> terminal_;
    bool interactive_ = false;
};

}  // namespace platform
