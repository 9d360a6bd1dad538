// The operator's terminal for an executable: full-screen when standard input
// and output are both terminals, plain lines otherwise; and the handlers of the
// break key and of the ending signals. The terminal is given back when this
// object goes.
#pragma once

#include <memory>

#include "platform/backends.h"

namespace platform {

class OperatorConsole {
public:
    OperatorConsole();
    ~OperatorConsole();
    OperatorConsole(const OperatorConsole&) = delete;
    OperatorConsole& operator=(const OperatorConsole&) = delete;

    Terminal& terminal() { return *terminal_; }

private:
    std::unique_ptr<Terminal> terminal_;
};

}  // namespace platform
