// Reads a recorded port trace back as 8255 bus cycles, so that a test can state
// a sequence as "C<-07", "B<-FF", "A->5A" (a port A read cycle, the data lines
// turned around by control bit 5), "S->FF" (a status
// read). Accesses that form no cycle are listed raw, as "W37A=05" or "R378=00".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/recording_port.h"

namespace fakes {

inline std::vector<std::string> bus_cycles(const std::vector<PortAccess>& trace) {
    constexpr uint16_t DATA = 0x378, STATUS = 0x379, CONTROL = 0x37A;
    auto is = [&](size_t i, uint16_t address, bool is_write) {
        return i < trace.size() && trace[i].address == address && trace[i].is_write == is_write;
    };
    auto text = [](const char* pattern, unsigned a, unsigned b = 0) {
        char out[16];
        std::snprintf(out, sizeof out, pattern, a, b);
        return std::string(out);
    };
    auto letter = [](uint8_t select) {
        switch (select) {
            case 8: return 'A';
            case 12: return 'B';
            case 0: return 'C';
            case 4: return 'D';
            default: return '?';
        }
    };

    std::vector<std::string> cycles;
    size_t i = 0;
    while (i < trace.size()) {
        const uint8_t select = trace[i].value;
        if (is(i, CONTROL, true) && letter(select) != '?' && is(i + 1, DATA, true) && is(i + 2, CONTROL, true) &&
            trace[i + 2].value == select + 1 && is(i + 3, CONTROL, true) && trace[i + 3].value == select) {
            cycles.push_back(text("%c<-%02X", unsigned(letter(select)), trace[i + 1].value));
            i += 4;
        } else if (is(i, DATA, true) && trace[i].value == 0xFF && is(i + 1, CONTROL, true) &&
                   letter(trace[i + 1].value & ~0x20) != '?' && letter(trace[i + 1].value & ~0x20) != 'D' &&
                   (trace[i + 1].value & 0x20) != 0 && is(i + 2, CONTROL, true) &&
                   trace[i + 2].value == trace[i + 1].value + 2 && is(i + 3, DATA, false) && is(i + 4, CONTROL, true) &&
                   trace[i + 4].value == trace[i + 1].value && is(i + 5, CONTROL, true) && trace[i + 5].value == 4) {
            cycles.push_back(text("%c->%02X", unsigned(letter(trace[i + 1].value & ~0x20)), trace[i + 3].value));
            i += 6;
        } else if (is(i, STATUS, false)) {
            cycles.push_back(text("S->%02X", trace[i].value));
            i += 1;
        } else {
            cycles.push_back(text(trace[i].is_write ? "W%03X=%02X" : "R%03X=%02X", trace[i].address, trace[i].value));
            i += 1;
        }
    }
    return cycles;
}

}  // namespace fakes
