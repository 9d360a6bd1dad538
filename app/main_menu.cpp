#include "app/main_menu.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/seam.h"

void MAIN_MENU() {
    WRITE_LINE("THE MENU IS NOT BUILT YET.");
    END_PROGRAM(0);
}
