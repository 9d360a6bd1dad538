// Which printer ports a run may open: the ports this machine's kernel lists
// (read from a faked /proc and /sys), and the check of a run's ports against
// them and against the nodes of /dev (faked), with borrowed rights and without;
// and what the advice of a failure is told of the machine's other ports.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/printer_port/listed_printer_ports.h"
#include "platform/printer_port/port_check.h"
#include "platform/printer_port/port_failure_text.h"
#include "tests/support/fake_port_devices.h"

namespace {

using fakes::CallLog;
using platform::CheckedPort;
using platform::ListedPort;
using platform::PortRequest;

// A /proc and a /sys of a test's own, filled with the files a test names.
class FakedTree {
public:
    FakedTree() {
        char pattern[] = "/tmp/earom-tree-XXXXXX";
        if (mkdtemp(pattern) != nullptr) root_ = pattern;
    }
    ~FakedTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // path: "proc/ioports", "sys/bus/pci/devices/0000:03:00.0/class"...
    void file(const std::string& path, const std::string& text) {
        const std::filesystem::path whole = root_ + "/" + path;
        std::filesystem::create_directories(whole.parent_path());
        std::ofstream(whole) << text;
    }
    void folder(const std::string& path) { std::filesystem::create_directories(root_ + "/" + path); }
    platform::SystemRoots roots() const { return {root_ + "/proc", root_ + "/sys", root_ + "/dev"}; }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// Each listed port as (base, ECP control register).
std::vector<std::pair<unsigned, unsigned>> pairs(const std::vector<ListedPort>& listed) {
    std::vector<std::pair<unsigned, unsigned>> result;
    for (const ListedPort& port : listed) result.emplace_back(port.base, port.ecp_control);
    return result;
}

// A machine like a desktop with a PCIe card: the board's port at 378h and
// the card's at D010h under the parport driver; the card also as a PCI
// device; a second card the driver does not serve; a USB controller with an
// I/O region; COM3 at 3E8h.
void fill_desktop(FakedTree& tree) {
    tree.file("proc/sys/dev/parport/parport0/base-addr", "888\t1912\n");
    tree.file("proc/sys/dev/parport/parport1/base-addr", "53264\t0\n");
    tree.file("proc/sys/dev/parport/default/spintime", "500\n");
    tree.file("proc/ioports",
              "0000-0cf7 : PCI Bus 0000:00\n"
              "  0378-037a : parport0\n"
              "  03e8-03ef : serial\n"
              "  0778-077a : parport0\n"
              "  0cf8-0cff : PCI conf1\n"
              "  e000-e002 : parport2\n"
              "  e400-e402 : parport2\n"
              "  0000-0000 : parport3\n");
    const std::string card = "sys/bus/pci/devices/0000:03:00.0/";
    tree.file(card + "class", "0x070002\n");
    tree.file(card + "resource",
              "0x000000000000d010 0x000000000000d017 0x0000000000040101\n"
              "0x000000000000d000 0x000000000000d007 0x0000000000040101\n"
              "0x0000000000000000 0x0000000000000000 0x0000000000000000\n");
    const std::string second = "sys/bus/pci/devices/0000:04:00.0/";
    tree.file(second + "class", "0x070102\n");
    tree.file(second + "resource",
              "0x00000000fe000000 0x00000000fe000fff 0x0000000000040200\n"
              "0x000000000000c100 0x000000000000c107 0x0000000000040101\n"
              "0x000000000000c000 0x000000000000c003 0x0000000000040101\n");
    const std::string usb = "sys/bus/pci/devices/0000:00:14.0/";
    tree.file(usb + "class", "0x0c0330\n");
    tree.file(usb + "resource", "0x000000000000b000 0x000000000000b01f 0x0000000000040101\n");
}

TEST(ListedPrinterPorts, TheKernelsPortsWithTheirEcpRegistersEachBaseOnce) {
    FakedTree tree;
    fill_desktop(tree);
    // 378h with its ECP registers at 778h, D010h without (the driver's word
    // before the PCI device's second region), C100h with the PCI device's,
    // E000h from /proc/ioports alone; COM3, the USB controller, and the
    // addresses hidden from a user (0000-0000) are none.
    EXPECT_EQ(pairs(platform::listed_printer_ports(tree.roots())),
              (std::vector<std::pair<unsigned, unsigned>>{{0x378, 0x77A}, {0xC100, 0xC002}, {0xD010, 0}, {0xE000, 0xE402}}));
}

TEST(ListedPrinterPorts, AMachineWithoutThemListsNone) {
    FakedTree tree;
    tree.file("proc/ioports", "  03f8-03ff : serial\n");
    tree.file("sys/bus/pci/devices/0000:00:02.0/class", "0x030000\n");
    tree.file("sys/bus/pci/devices/0000:00:02.0/resource", "0x000000000000f000 0x000000000000f03f 0x0000000000040101\n");
    EXPECT_TRUE(platform::listed_printer_ports(tree.roots()).empty());
    EXPECT_TRUE(platform::listed_printer_ports({"/nonexistent/proc", "/nonexistent/sys"}).empty());
}

// Only regions named parportN count, and only where the three registers fit
// (the last one at FFFFh at most); a driver's ECP base that holds no
// registers is none.
TEST(ListedPrinterPorts, OnlyWholeRegionsOfPortsAndRealEcpBasesAreListed) {
    FakedTree tree;
    tree.file("proc/ioports",
              "  0268-026a : parport\n"
              "  0288-028a : parportx\n"
              "  02f8-02ff : serialport\n"
              "  02bc-02bd : parport4\n"
              "  fffd-ffff : parport5\n"
              "  fffe-ffff : parport6\n");
    tree.file("proc/sys/dev/parport/parport7/base-addr", "632\t65535\n");
    tree.file("proc/sys/dev/parport/parport8/base-addr", "65534\t0\n");
    // A PCI card's memory region is none of its registers, even below 10000h;
    // with one I/O region it has no ECP registers.
    const std::string card = "sys/bus/pci/devices/0000:05:00.0/";
    tree.file(card + "class", "0x070102\n");
    tree.file(card + "resource",
              "0x0000000000001000 0x0000000000001fff 0x0000000000040200\n"
              "0x000000000000c800 0x000000000000c807 0x0000000000040101\n");
    EXPECT_EQ(pairs(platform::listed_printer_ports(tree.roots())),
              (std::vector<std::pair<unsigned, unsigned>>{{0x278, 0}, {0xC800, 0}, {0xFFFD, 0}}));
}

// What a failure's advice is told of the machine: the first USB printer
// device by name, and whether /sys/class/parport holds any port. Hidden
// entries are none; a folder that is not there holds nothing.
TEST(PortInventory, TheFirstUsbPrinterByNameAndWhetherTheKernelKnowsAParallelPort) {
    const struct {
        std::vector<std::string> files;  // each made empty; one ending in '/' a folder
        const char* usb_printer;         // under the tree's dev/usb; empty: none
        bool parallel_port;
    } cases[] = {
        {{}, "", false},
        {{"dev/usb/", "sys/class/parport/"}, "", false},
        {{"dev/usb/.lp0", "dev/usb/hiddev0", "sys/class/parport/.keep"}, "", false},
        {{"dev/usb/lp1", "dev/usb/hiddev0", "dev/usb/lp0", "dev/usb/lpx", "sys/class/parport/parport0"}, "lp0", true},
    };
    for (const auto& c : cases) {
        FakedTree tree;
        for (const std::string& file : c.files) {
            if (file.back() == '/') tree.folder(file);
            else tree.file(file, "");
        }
        const auto inventory = platform::port_inventory_under(tree.roots());
        const std::string usb = *c.usb_printer ? tree.root() + "/dev/usb/" + c.usb_printer : "";
        EXPECT_EQ(inventory->usb_printer_device(), usb) << c.files.size();
        EXPECT_EQ(inventory->has_parallel_port(), c.parallel_port) << c.files.size();
    }
}

// The system's own calls on real files: a path free of links, and what stat
// says of a node; the error number where there is none.
TEST(PortCheck, TheSystemsNodeCallsResolveAndStatRealFiles) {
    FakedTree tree;
    tree.file("file", "");
    const struct {
        std::string path;
        int error;
        std::string resolved;
        bool character_device;
        unsigned major;
    } cases[] = {
        {"/dev/./null", 0, "/dev/null", true, 1},
        {tree.root() + "/./file", 0, tree.root() + "/file", false, 0},
        {"/nonexistent/parport0", ENOENT, "", false, 0},
    };
    platform::DeviceNodeCalls& nodes = platform::system_device_node_calls();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string resolved;
        EXPECT_EQ(nodes.resolve(c.path, resolved), c.error);
        EXPECT_EQ(resolved, c.resolved);
        bool character_device = !c.character_device;
        unsigned major = 77;
        EXPECT_EQ(nodes.device_node(c.path, character_device, major), c.error);
        if (c.error == 0) {
            EXPECT_EQ(character_device, c.character_device);
            EXPECT_EQ(major, c.major);
        }
    }
}

struct Checking {
    CallLog log;
    fakes::FakeIdentity identity{log, {1000, 1000, 0}, {1000, 1000, 1000}};
    fakes::FakeDeviceNodes nodes{log, identity};
    FakedTree tree;

    Checking() {
        fill_desktop(tree);
        nodes.nodes["/dev/parport0"] = {};
        nodes.nodes["/dev/parport1"] = {};
        nodes.nodes["/home/op/port"] = {"/dev/parport1"};
        nodes.nodes["/home/op/fifo"] = {"/home/op/fifo", false, 0};
        nodes.nodes["/home/op/to-null"] = {"/dev/null", true, 1};
        nodes.nodes["/home/op/shadow"] = {"/etc/shadow", false, 0};
        nodes.nodes["/dev/lp0"] = {"/dev/lp0", true, 6};
        // A node named like ppdev's that is not one.
        nodes.nodes["/dev/parport7"] = {"/dev/parport7", true, 4};
        nodes.nodes["/root/secret"] = {"", true, 0, EACCES};
    }
    platform::PortCheck check(const PortRequest& request, bool borrowed) {
        return platform::check_ports({request}, borrowed, nodes, tree.roots());
    }
};

TEST(PortCheck, WithBorrowedRightsOnlyAPrinterBaseOfThisMachineIsTaken) {
    const struct {
        uint16_t base;
        uint16_t ecp_control;  // probed there; 0: nowhere
        bool taken;
    } cases[] = {
        {0x378, 0x77A, true},   // ISA, and the driver's
        {0x278, 0x67A, true},   // ISA
        {0x3BC, 0x7BE, true},   // ISA
        {0xD010, 0, true},      // the driver's, which knows no ECP registers there
        {0xC100, 0xC002, true}, // a PCI card's, its second region
        {0xE000, 0xE402, true}, // /proc/ioports'
        {0x3E8, 0, false},      // COM3
        {0xCF8, 0, false},      // PCI configuration
        {0x778, 0, false},      // the ECP registers of 378h are no port of their own
        {0xD000, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        Checking checking;
        const platform::PortCheck check = checking.check({"", c.base}, true);
        if (c.taken) {
            EXPECT_EQ(check.refusal, "");
            ASSERT_EQ(check.ports.size(), 1u);
            EXPECT_EQ(check.ports[0].io_base, c.base);
            EXPECT_EQ(check.ports[0].ecp_control, c.ecp_control);
            EXPECT_EQ(check.ports[0].device, "");
        } else {
            char base[8];
            std::snprintf(base, sizeof base, "%Xh", unsigned(c.base));
            EXPECT_EQ(check.refusal, std::string(base) +
                                         " is not a printer port of this machine (known: 378h, C100h, D010h, "
                                         "E000h); only root may name another base");
            EXPECT_TRUE(check.ports.empty());
        }
        // A base is judged without any node of /dev.
        EXPECT_TRUE(checking.log.empty());
    }
}

TEST(PortCheck, ARefusalOnAMachineWhoseKernelListsNoPortSaysSo) {
    CallLog log;
    fakes::FakeIdentity identity{log, {1000, 1000, 0}, {1000, 1000, 1000}};
    fakes::FakeDeviceNodes nodes{log, identity};
    const platform::PortCheck check =
        platform::check_ports({{"", 0x3E8}}, true, nodes, {"/nonexistent/proc", "/nonexistent/sys"});
    EXPECT_EQ(check.refusal,
              "3E8h is not a printer port of this machine (the kernel lists none); only root may name another base");
}

TEST(PortCheck, WithoutBorrowedRightsAnyBaseIsTakenAndItsEcpRegisterProbedOnlyWhereKnown) {
    const struct {
        uint16_t base;
        uint16_t ecp_control;
    } cases[] = {{0x3E8, 0}, {0xD010, 0}, {0x378, 0x77A}, {0x278, 0x67A}, {0xC100, 0xC002}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        Checking checking;
        const platform::PortCheck check = checking.check({"", c.base}, false);
        EXPECT_EQ(check.refusal, "");
        ASSERT_EQ(check.ports.size(), 1u);
        EXPECT_EQ(check.ports[0].ecp_control, c.ecp_control);
    }
}

TEST(PortCheck, WithBorrowedRightsADevicePathMustResolveAsTheUserToAPpdevNode) {
    const struct {
        const char* path;
        const char* device;  // to open; null: refused
    } cases[] = {
        {"/dev/parport1", "/dev/parport1"},
        {"/home/op/port", "/dev/parport1"},  // a link of the user's to a port
        {"/root/secret", nullptr},           // in a folder the user cannot read
        {"/root/absent", nullptr},           // nowhere
        {"/home/op/fifo", nullptr},          // a FIFO the user made
        {"/home/op/to-null", nullptr},       // a link to another character device
        {"/home/op/shadow", nullptr},        // a link to a file
        {"/dev/lp0", nullptr},               // the printer driver's device
        {"/dev/parport7", nullptr},          // named like ppdev's, of another major
        // Of ppdev's major, but not a /dev/parportN name.
        {"/home/op/bare", nullptr},
        {"/home/op/lettered", nullptr},
        {"/home/op/elsewhere", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Checking checking;
        checking.nodes.nodes["/home/op/bare"] = {"/dev/parport"};
        checking.nodes.nodes["/home/op/lettered"] = {"/dev/parportx"};
        checking.nodes.nodes["/home/op/elsewhere"] = {"/dev/char/99:0"};
        const platform::PortCheck check = checking.check({c.path, 0}, true);
        if (c.device != nullptr) {
            EXPECT_EQ(check.refusal, "");
            ASSERT_EQ(check.ports.size(), 1u);
            EXPECT_EQ(check.ports[0].device, c.device);
            EXPECT_TRUE(check.ports[0].device_is_ppdev);
            EXPECT_EQ(check.ports[0].io_base, 0);
        } else {
            // The same words whether the path exists or not.
            EXPECT_EQ(check.refusal, std::string(c.path) + " is not a printer port device (/dev/parportN)");
            EXPECT_TRUE(check.ports.empty());
        }
        // Looked at as the user, and never opened.
        for (const std::string& call : checking.log) {
            EXPECT_TRUE(call.rfind("resolve ", 0) == 0 || call.rfind("stat ", 0) == 0) << call;
            EXPECT_NE(call.find(" as 1000"), std::string::npos) << call;
        }
    }
}

TEST(PortCheck, APathIsShownWithItsControlBytesEscaped) {
    Checking checking;
    EXPECT_EQ(checking.check({"/tmp/\x1b[2Jx", 0}, true).refusal.find('\x1b'), std::string::npos);
}

TEST(PortCheck, TheDefaultIsPpdevsFirstDeviceElseDirectIoAt378h) {
    const struct {
        const char* machine;
        bool borrowed;
        bool node;            // /dev/parport0 exists (as ppdev's node)
        bool ppdev_node = true;
        bool refused = false;
        bool device_is_ppdev = false;
    } cases[] = {
        {"a user's own run", false, true},
        {"set-user-ID, the node there", true, true, true, false, true},
        {"set-user-ID, no node: direct I/O at 378h", true, false},
        {"set-user-ID, the node is something else", true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Checking checking;
        checking.nodes.nodes.erase("/dev/parport0");
        if (c.node) checking.nodes.nodes["/dev/parport0"] = {"", true, c.ppdev_node ? platform::PPDEV_MAJOR : 1u};
        const platform::PortCheck check = checking.check({}, c.borrowed);
        if (c.refused) {
            EXPECT_EQ(check.refusal, "/dev/parport0 is not a printer port device (/dev/parportN)");
            continue;
        }
        ASSERT_EQ(check.ports.size(), 1u);
        const CheckedPort& port = check.ports[0];
        EXPECT_EQ(port.device, "/dev/parport0");
        EXPECT_EQ(port.io_base, 0x378);
        EXPECT_EQ(port.ecp_control, 0x77A);
        EXPECT_EQ(port.device_is_ppdev, c.device_is_ppdev);
        if (!c.borrowed) {
            EXPECT_TRUE(checking.log.empty());
        }
    }
}

TEST(PortCheck, OneRefusedPortRefusesTheWholeRun) {
    Checking checking;
    const platform::PortCheck check = platform::check_ports({{"/dev/parport0", 0}, {"", 0x378}, {"", 0x3E8}}, true,
                                                            checking.nodes, checking.tree.roots());
    EXPECT_NE(check.refusal, "");
    EXPECT_TRUE(check.ports.empty());
}

}  // namespace
