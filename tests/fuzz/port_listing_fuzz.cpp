// Arbitrary bytes as the kernel's listing of printer ports (split at NUL
// bytes: two ports' base-addr, /proc/ioports, a PCI device's class and its
// resource file, written into a tree of the target's own): the listing never
// fails, holds each base once in ascending order, each with room for its
// three registers and an ECP register within the I/O space; a run with
// borrowed rights takes every listed base and refuses one neither listed nor
// an ISA printer base, in one line free of control bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/printer_port/listed_printer_ports.h"
#include "platform/printer_port/port_check.h"
#include "tests/fuzz/reference_model.h"

using reference::require;

namespace {

// The check of a base needs no node of /dev.
class NoNodes final : public platform::DeviceNodeCalls {
public:
    int resolve(const std::string&, std::string&) override { return ENOENT; }
    int device_node(const std::string&, bool&, unsigned&) override { return ENOENT; }
};

// The tree, in memory where the machine has it, gone when the target ends.
struct Tree {
    std::string root = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/earom-port-listing-") +
                       std::to_string(getpid());
    ~Tree() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

const std::string& tree() {
    static const Tree made;
    return made.root;
}

void write(const std::string& path, const std::string& text) {
    const std::filesystem::path whole = tree() + "/" + path;
    std::filesystem::create_directories(whole.parent_path());
    std::ofstream(whole, std::ios::binary | std::ios::trunc) << text;
}

bool has_control_bytes(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(5);
    size_t part = 0;
    for (size_t i = 0; i < size && part < parts.size(); ++i) {
        if (data[i] == 0) {
            ++part;
        } else {
            parts[part] += static_cast<char>(data[i]);
        }
    }
    write("proc/sys/dev/parport/parport0/base-addr", parts[0]);
    write("proc/sys/dev/parport/parport1/base-addr", parts[1]);
    write("proc/ioports", parts[2]);
    write("sys/bus/pci/devices/0000:03:00.0/class", parts[3]);
    write("sys/bus/pci/devices/0000:03:00.0/resource", parts[4]);
    const platform::SystemRoots roots{tree() + "/proc", tree() + "/sys"};

    const std::vector<platform::ListedPort> listed = platform::listed_printer_ports(roots);
    std::vector<bool> is_listed(0x10000, false);
    for (size_t i = 0; i < listed.size(); ++i) {
        const platform::ListedPort& port = listed[i];
        require(port.base != 0 && port.base <= 0xFFFD, "a listed base without room for its three registers");
        require(i == 0 || listed[i - 1].base < port.base, "the listed bases are not ascending and each once");
        require(port.ecp_control == 0 || port.ecp_control >= 2, "an ECP register below its block's base");
        is_listed[port.base] = true;
    }

    NoNodes nodes;
    for (const platform::ListedPort& port : listed) {
        const platform::PortCheck check = platform::check_ports({{"", port.base}}, true, nodes, roots);
        require(check.refusal.empty() && check.ports.size() == 1, "a listed base refused");
        require(check.ports[0].ecp_control == port.ecp_control, "the check probes an ECP register the listing does not give");
    }
    // A base neither listed nor ISA's, from the input's first two bytes.
    const uint16_t base = size >= 2 ? uint16_t(data[0] << 8 | data[1]) : 0x3E8;
    const bool isa = base == 0x378 || base == 0x278 || base == 0x3BC;
    if (base != 0 && !isa && !is_listed[base]) {
        const platform::PortCheck check = platform::check_ports({{"", base}}, true, nodes, roots);
        require(!check.refusal.empty() && check.ports.empty(), "an unknown base taken with borrowed rights");
        require(!has_control_bytes(check.refusal), "a refusal with control bytes");
    }
    return 0;
}
