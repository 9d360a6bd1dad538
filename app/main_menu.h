// The main menu: the program's loop when it is started without arguments.
#pragma once

// Never returns: the operator's Q, or an operation's fatal report, ends the run.
[[noreturn]] void MAIN_MENU();
