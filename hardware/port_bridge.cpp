#include "hardware/port_bridge.h"

#include "console/screen.h"
#include "console/tones.h"
#include "seam/seam.h"

void WRITE_8255(char letter, int value) {
    uint8_t select;
    switch (letter) {
        case 'A': select = SELECT_PORT_A; break;
        case 'B': select = SELECT_PORT_B; break;
        case 'C': select = SELECT_PORT_C; break;
        case 'D': select = SELECT_CONTROL_WORD; break;
        default:
            // No caller passes another letter; nothing reaches the port for it.
            WRITE_TEXT("INVALID PORT ADDR");
            WRITE_LINE_END();
            return;
    }
    PORT_WRITE(PRINTER_CONTROL_REGISTER, select);
    PORT_WRITE(PRINTER_DATA_REGISTER, static_cast<uint8_t>(value & 0xFF));
    PORT_WRITE(PRINTER_CONTROL_REGISTER, select + WRITE_STROBE);
    // The cable gives the 8255 no other timing: hold the strobe for 1 ms so that
    // the data bus is settled long before the 8255 takes it on the releasing edge.
    PAUSE_MS(1);
    PORT_WRITE(PRINTER_CONTROL_REGISTER, select);
}

int read_8255_port(char letter) {
    uint8_t select;
    switch (letter) {
        case 'A': select = SELECT_PORT_A; break;
        case 'B': select = SELECT_PORT_B; break;
        case 'C': select = SELECT_PORT_C; break;
        default: return -1;
    }
    // FFh on the data register: a port that cannot turn its lines around (the
    // first PC's) then reads whatever the 8255 pulls down.
    PORT_WRITE(PRINTER_DATA_REGISTER, 0xFF);
    // The PC lets go of the data lines before the 8255 starts driving them,
    PORT_WRITE(PRINTER_CONTROL_REGISTER, select + DATA_LINES_RELEASED);
    PORT_WRITE(PRINTER_CONTROL_REGISTER, select + DATA_LINES_RELEASED + READ_STROBE);
    const int value = PORT_READ(PRINTER_DATA_REGISTER);
    PORT_WRITE(PRINTER_CONTROL_REGISTER, select + DATA_LINES_RELEASED);
    // and takes them back only after the 8255 has stopped.
    PORT_WRITE(PRINTER_CONTROL_REGISTER, SELECT_CONTROL_WORD);
    return value;
}

int READ_PORT_A() { return read_8255_port('A'); }
