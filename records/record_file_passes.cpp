#include "records/record_file_passes.h"

#include "console/screen.h"

bool BURN_FILE(TEXT79) {
    WRITE_LINE("THE BURN PASS IS NOT BUILT YET.");
    return true;
}

void VERIFY_FILE() { WRITE_LINE("THE VERIFY PASS IS NOT BUILT YET."); }
