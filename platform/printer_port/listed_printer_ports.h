// The printer ports this machine's kernel lists, and where each one's ECP
// control register lies: the parport driver's ports
// (/proc/sys/dev/parport/parportN/base-addr: the base and the base of the
// ECP registers, 0 for none; or its parportN regions of /proc/ioports, the
// lower one the base, another one the ECP registers), and the PCI parallel
// controllers (class 0701xx under /sys/bus/pci/devices/: the first I/O region
// the base, a second one the ECP registers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Where /proc, /sys and /dev are: elsewhere for a test's own tree.
struct SystemRoots {
    std::string proc = "/proc";
    std::string sys = "/sys";
    std::string dev = "/dev";
};

struct ListedPort {
    uint16_t base;
    uint16_t ecp_control;  // the ECP control register (ECP base + 2), 0 where none is known
};

// In ascending order of base, each base once; the parport driver's word on
// a base is taken before /proc/ioports', and both before the PCI device's.
// /proc/ioports shows its addresses to root only: a user's read adds nothing.
std::vector<ListedPort> listed_printer_ports(const SystemRoots& roots);

// The three printer bases of the ISA bus; each has its ECP registers at base + 400h.
inline constexpr uint16_t ISA_PRINTER_BASES[] = {0x378, 0x278, 0x3BC};
inline constexpr uint16_t ISA_ECP_OFFSET = 0x400;

}  // namespace platform
