/*
 * Owns the operator's terminal, made as a PlainTerminal on standard input and output.
 */
#include "platform/operator_console.h"

#include <unistd.h>

#include "platform/plain_terminal.h"

namespace platform {

OperatorConsole::OperatorConsole() : terminal_(std::make_unique<PlainTerminal>(STDIN_FILENO, STDOUT_FILENO)) {}

OperatorConsole::~OperatorConsole() = default;

}  // namespace platform
