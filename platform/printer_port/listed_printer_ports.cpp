#include "platform/printer_port/listed_printer_ports.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace {

constexpr unsigned long LAST_IO_ADDRESS = 0xFFFF;
// The registers a printer port needs from its base: data, status, control.
constexpr unsigned long PORT_REGISTERS = 3;
// PCI resource flags: the region is in I/O space.
constexpr unsigned long PCI_IO_RESOURCE = 0x100;

std::vector<std::string> entries_of(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string text_of(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool is_port_name(const std::string& name) {
    const std::string stem = "parport";
    return name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0 &&
           name.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

// A base from which a port's three registers fit in the I/O space.
bool fits_a_port(unsigned long start) { return start != 0 && start <= LAST_IO_ADDRESS - (PORT_REGISTERS - 1); }

// A region that can hold a port's three registers.
bool holds_a_port(unsigned long start, unsigned long end) {
    return end >= start + PORT_REGISTERS - 1 && fits_a_port(start);
}

uint16_t ecp_control_at(unsigned long ecp_base) { return uint16_t(ecp_base + 2); }

// base-addr: "888\t1912" (the base, then the ECP registers' base or 0).
void add_parport_driver_ports(const SystemRoots& roots, std::map<uint16_t, uint16_t>& ports) {
    const std::string folder = roots.proc + "/sys/dev/parport";
    for (const std::string& name : entries_of(folder)) {
        std::istringstream numbers(text_of(folder + "/" + name + "/base-addr"));
        unsigned long base = 0, ecp_base = 0;
        if (!(numbers >> base) || !fits_a_port(base)) continue;
        if (!(numbers >> ecp_base) || !fits_a_port(ecp_base)) ecp_base = 0;
        ports.emplace(uint16_t(base), ecp_base != 0 ? ecp_control_at(ecp_base) : 0);
    }
}

// "  0378-037a : parport0": a port's regions, indented by their nesting.
void add_ioports_ports(const SystemRoots& roots, std::map<uint16_t, uint16_t>& ports) {
    std::map<std::string, std::vector<unsigned long>> starts;  // by owner, ascending
    std::istringstream lines(text_of(roots.proc + "/ioports"));
    for (std::string line; std::getline(lines, line);) {
        unsigned long start = 0, end = 0;
        char name[64] = "";
        if (std::sscanf(line.c_str(), " %lx-%lx : %63s", &start, &end, name) != 3) continue;
        if (!is_port_name(name) || !holds_a_port(start, end)) continue;
        starts[name].push_back(start);
    }
    for (auto& [name, regions] : starts) {
        std::sort(regions.begin(), regions.end());
        ports.emplace(uint16_t(regions[0]), regions.size() > 1 ? ecp_control_at(regions[1]) : 0);
    }
}

// class "0x070102"; resource: one line per region, "0x... 0x... 0x..." (start, end, flags).
void add_pci_ports(const SystemRoots& roots, std::map<uint16_t, uint16_t>& ports) {
    const std::string folder = roots.sys + "/bus/pci/devices";
    for (const std::string& device : entries_of(folder)) {
        const unsigned long device_class = std::strtoul(text_of(folder + "/" + device + "/class").c_str(), nullptr, 16);
        if ((device_class >> 8) != 0x0701) continue;
        std::vector<unsigned long> io_starts;
        std::istringstream lines(text_of(folder + "/" + device + "/resource"));
        for (std::string line; std::getline(lines, line);) {
            unsigned long long start = 0, end = 0, flags = 0;
            if (std::sscanf(line.c_str(), "%llx %llx %llx", &start, &end, &flags) != 3) continue;
            if ((flags & PCI_IO_RESOURCE) == 0 || !holds_a_port(start, end)) continue;
            io_starts.push_back(static_cast<unsigned long>(start));
        }
        if (io_starts.empty()) continue;
        ports.emplace(uint16_t(io_starts[0]), io_starts.size() > 1 ? ecp_control_at(io_starts[1]) : 0);
    }
}

}  // namespace

std::vector<ListedPort> listed_printer_ports(const SystemRoots& roots) {
    // emplace keeps the first word on a base.
    std::map<uint16_t, uint16_t> ports;
    add_parport_driver_ports(roots, ports);
    add_ioports_ports(roots, ports);
    add_pci_ports(roots, ports);
    std::vector<ListedPort> listed;
    for (const auto& [base, ecp_control] : ports) listed.push_back({base, ecp_control});
    return listed;
}

}  // namespace platform
