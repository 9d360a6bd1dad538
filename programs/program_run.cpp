#include "programs/program_run.h"

#include "app/startup.h"
#include "console/output_failure.h"
#include "console/screen.h"
#include "records/record_source.h"

int RUN_PROGRAM_ON(const platform::Backends& backends, int argc, const char* const* argv) {
    platform::install(backends);
    platform::clear_break();
    RESET_PROGRAM_WIDE_VALUES();
    SET_PROGRAM_NAME(argc > 0 ? argv[0] : "earom");
    int status = 0;
    try {
        START_UP(argc - 1, argc > 1 ? argv[1] : "");
    } catch (const platform::ProgramEnd& end) {
        status = end.status;
    } catch (const platform::PlatformUnavailable& failure) {
        try {
            // One line, however long: the window wraps it.
            for (const char* rest = failure.message; *rest != '\0';) {
                const TEXT79 piece(rest);
                WRITE_TEXT(piece);
                rest += piece.length;
            }
            WRITE_LINE_END();
        } catch (const platform::ProgramEnd&) {
            // a break pressed meanwhile: the port failure still decides the status
        }
        status = 1;
    }
    CLOSE_RECORD_FILE_LEFT_OPEN();
    backends.speaker->stop();
    return status;
}
