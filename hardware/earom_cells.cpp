#include "hardware/earom_cells.h"

#include "console/output_failure.h"
#include "console/report_error.h"
#include "console/tones.h"
#include "hardware/port_bridge.h"
#include "seam/seam.h"

namespace {
// Set while HOLD_ON_CHIP has left port A an input; a write must first give the
// data lines back to the 8255.
bool CHIP_HELD = false;
}  // namespace

void RESET_CELL_ACCESS() { CHIP_HELD = false; }

void SET_ADDRESS(EAROM_ADDRESS address) {
    if (address < 0 || address >= EAROM_CELLS) {
        REPORT_ERROR(ADDRESS_BITS_MESSAGE);
    }
    // Port C first: writing it also drops the read enable and the write pulse
    // before the low address lines move.
    WRITE_8255('C', address / 256);
    WRITE_8255('B', address % 256);
}

void PULSE_WRITE() {
    // The screen's text goes out in the pauses before this one: an output
    // that took no more of it ends the run before a cell is written unseen.
    END_IF_OUTPUT_FAILED();
    // High for the pause plus the strobe pause of the resetting write: at least
    // the 2 ms that the chip needs.
    WRITE_8255('D', SET_WRITE_PULSE);
    PAUSE_MS(1);
    WRITE_8255('D', RESET_WRITE_PULSE);
    NOTE_WRITE_PULSE_ENDED();
}

void WRITE_EAROM(int16_t address, int16_t value) {
    if (CHIP_HELD) {
        // The address is checked before anything reaches the ports.
        if (address < 0 || address >= EAROM_CELLS) SET_ADDRESS(address);
        WRITE_8255('D', MODE_ALL_OUTPUTS);
        CHIP_HELD = false;
    }
    SET_ADDRESS(address);
    WRITE_8255('A', value);
    WAIT_READY();
    PULSE_WRITE();
    WAIT_READY();
}

int READ_EAROM(EAROM_ADDRESS address) {
    WRITE_8255('D', MODE_PORT_A_INPUT);
    CHIP_HELD = true;  // until mode 80h is back
    SET_ADDRESS(address);
    WRITE_8255('D', SET_READ_ENABLE);
    const int value = READ_PORT_A();
    WRITE_8255('D', MODE_ALL_OUTPUTS);
    CHIP_HELD = false;
    return value;
}

void WRITE_AND_READ_BACK(EAROM_ADDRESS address, int value) {
    // An address past the chip that wraps to a negative 16-bit one is refused
    // just the same.
    WRITE_EAROM(static_cast<int16_t>(address), static_cast<int16_t>(value));
    if (READ_EAROM(address) != value) REPORT_ERROR("TRY AGAIN, BAD EAROM WRITE !!!!!!!!!");
}

void HOLD_ON_CHIP(EAROM_ADDRESS address) {
    WRITE_8255('D', MODE_PORT_A_INPUT);
    CHIP_HELD = true;
    SET_ADDRESS(address);
    WRITE_8255('D', SET_READ_ENABLE);
}

int READ_HELD_CELL() { return READ_PORT_A(); }

void RELEASE_HOLD() {
    WRITE_8255('D', MODE_ALL_OUTPUTS);
    CHIP_HELD = false;
}
