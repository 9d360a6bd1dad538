// build/earom: the program on the PC's printer port and the real clock.
#include "programs/program_run.h"
#include "platform/files/posix_files.h"
#include "platform/printer_port/lazy_printer_port.h"
#include "platform/terminal/operator_console.h"
#include "platform/process/real_clock.h"
#include "platform/speaker/speaker_choice.h"

int main(int argc, char** argv) {
    platform::RealClock clock;
    platform::PosixFiles files;
    // Opened at the first register access, after the program's first line.
    platform::LazyPrinterPort port;
    platform::OperatorConsole console;
    const auto speaker = platform::open_speaker(console.terminal(), console.interactive());
    return RUN_PROGRAM_ON({&port, &clock, speaker.get(), &console.terminal(), &files}, argc, argv);
}
