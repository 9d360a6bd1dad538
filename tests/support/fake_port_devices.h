// Stand-ins for the kernel behind the printer-port backends: ppdev's ioctls,
// x86 port I/O, the nodes of /dev and the process's ids. Each call is logged as one line of
// text ("PPWCONTROL 05", "outb 37A 05", "setresuid 1000 1000 1000") into a
// log that several fakes may share, so that a test sees their order.
#pragma once

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/process/identity_drop.h"
#include "platform/printer_port/ioperm_port.h"
#include "platform/printer_port/lazy_printer_port.h"
#include "platform/printer_port/port_check.h"
#include "platform/printer_port/ppdev_port.h"

namespace fakes {

using CallLog = std::vector<std::string>;

inline std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// The process's user and group ids, changed as Linux's setresuid and
// setresgid change them: with effective uid 0 to anything, otherwise each id
// only to one of the three current ones.
class FakeIdentity final : public platform::IdentityCalls {
public:
    struct Ids {
        unsigned real, effective, saved;
    };
    FakeIdentity(CallLog& log, Ids users, Ids groups) : users(users), groups(groups), log_(log) {}

    void get_user_ids(uid_t& real, uid_t& effective, uid_t& saved) override {
        real = users.real, effective = users.effective, saved = users.saved;
    }
    void get_group_ids(gid_t& real, gid_t& effective, gid_t& saved) override {
        real = groups.real, effective = groups.effective, saved = groups.saved;
    }
    int set_user_ids(uid_t real, uid_t effective, uid_t saved) override {
        log_.push_back("setresuid " + text(real) + " " + text(effective) + " " + text(saved));
        if (set_users_error != 0) return -set_users_error;
        return change(users, real, effective, saved);
    }
    int set_group_ids(gid_t real, gid_t effective, gid_t saved) override {
        log_.push_back("setresgid " + text(real) + " " + text(effective) + " " + text(saved));
        if (set_groups_error != 0) return -set_groups_error;
        return change(groups, real, effective, saved);
    }
    std::vector<gid_t> get_supplementary_groups() override { return supplementary; }
    // Only root may set them.
    int set_supplementary_groups(const std::vector<gid_t>& groups) override {
        std::string line = "setgroups";
        for (const gid_t group : groups) line += " " + std::to_string(group);
        log_.push_back(line);
        if (set_supplementary_error != 0) return -set_supplementary_error;
        if (users.effective != 0 && !always_privileged) return -EPERM;
        if (!changes_ignored) supplementary = groups;
        return 0;
    }
    // " as 1000": the effective user of a call that a device fake logs.
    std::string as_user() const { return " as " + std::to_string(users.effective); }

    Ids users, groups;
    std::vector<gid_t> supplementary{100, 24};
    int set_users_error = 0, set_groups_error = 0, set_supplementary_error = 0;
    bool changes_ignored = false;    // reports success, changes nothing
    bool always_privileged = false;  // keeps the capability to change ids

private:
    static std::string text(unsigned id) { return id == unsigned(-1) ? "-1" : std::to_string(id); }
    int change(Ids& ids, unsigned real, unsigned effective, unsigned saved) {
        const bool privileged = users.effective == 0 || always_privileged;
        const auto allowed = [&](unsigned id) {
            return id == unsigned(-1) || privileged || id == ids.real || id == ids.effective || id == ids.saved;
        };
        if (!allowed(real) || !allowed(effective) || !allowed(saved)) return -EPERM;
        if (changes_ignored) return 0;
        if (real != unsigned(-1)) ids.real = real;
        if (effective != unsigned(-1)) ids.effective = effective;
        if (saved != unsigned(-1)) ids.saved = saved;
        return 0;
    }
    CallLog& log_;
};


// A port behind /dev/parport0: the data register reads back what was written,
// the status register reads `status`. Each opening gets a descriptor of its
// own (7, then 8, ...). As the kernel does, PPCLAIM fails with ENXIO after
// PPEXCL on the same opening while another driver (lp) is registered on the
// port. With an identity to watch, each opening is logged with its
// effective user, and where `needs_root` only root may open the device.
class FakePpdev final : public platform::PpdevCalls {
public:
    explicit FakePpdev(CallLog& log, const FakeIdentity* identity = nullptr) : log_(log), identity_(identity) {}

    int open_device(const char* path) override {
        log_.push_back(std::string("open ") + path + (identity_ != nullptr ? identity_->as_user() : ""));
        if (open_error != 0) return -open_error;
        if (needs_root && identity_ != nullptr && identity_->users.effective != 0) return -EACCES;
        const int fd = next_descriptor_++;
        open_[fd] = false;
        return fd;
    }
    int ioctl(int fd, unsigned long request, unsigned char* byte) override {
        const std::string name = request_name(request);
        if (const int refused = refusal(fd, request, name)) return refused;
        if (request == PPCLAIM && open_[fd] && other_driver_registered) {
            log_.push_back(name + " refused");
            return -ENXIO;
        }
        // The kernel keeps the claim with the opening, whichever process made it.
        if (request == PPCLAIM && claimed_.count(fd) != 0) {
            log_.push_back(name + " refused: already claimed" + on(fd));
            return -EINVAL;
        }
        switch (request) {
            case PPCLAIM: claimed_.insert(fd); break;
            case PPRELEASE: claimed_.erase(fd); break;
            case PPEXCL: open_[fd] = true; break;
            case PPWDATA: data = *byte; break;
            case PPWCONTROL: control = *byte; break;
            case PPRDATA: *byte = data; break;
            case PPRSTATUS: *byte = status; break;
            case PPRCONTROL: *byte = control; break;
            default: break;
        }
        log_.push_back((byte != nullptr ? name + " " + hex2(*byte) : name) + on(fd));
        return 0;
    }
    int ioctl_int(int fd, unsigned long request, int* value) override {
        const std::string name = request_name(request);
        if (const int refused = refusal(fd, request, name)) return refused;
        if (request == PPDATADIR) reversed = *value != 0;
        log_.push_back(name + " " + std::to_string(*value) + on(fd));
        return 0;
    }
    void close_device(int fd) override {
        open_.erase(fd);
        claimed_.erase(fd);
        log_.push_back("close " + std::to_string(fd));
    }

    // The port claimed through an opening by another process (a bench's child
    // that died without giving it back).
    void claim_left_on(int fd) { claimed_.insert(fd); }

    static constexpr int DESCRIPTOR = 7;
    int open_error = 0;
    bool needs_root = false;
    std::map<unsigned long, int> errors;  // request -> errno
    uint8_t data = 0, control = 0x0C, status = 0x80;
    bool reversed = false;
    bool other_driver_registered = false;

private:
    // The failure a call meets before it does anything: a descriptor that is
    // not an opening of the device, or an error the test planted for the
    // request; 0 for none.
    int refusal(int fd, unsigned long request, const std::string& name) {
        if (open_.count(fd) == 0) {
            log_.push_back(name + " on a wrong descriptor");
            return -EBADF;
        }
        if (const auto error = errors.find(request); error != errors.end()) {
            log_.push_back(name + " fails");
            return -error->second;
        }
        return 0;
    }
    // Calls on an opening other than the first are marked with it.
    static std::string on(int fd) { return fd == DESCRIPTOR ? "" : " on " + std::to_string(fd); }

    static std::string request_name(unsigned long request) {
        switch (request) {
            case PPEXCL: return "PPEXCL";
            case PPCLAIM: return "PPCLAIM";
            case PPRELEASE: return "PPRELEASE";
            case PPWDATA: return "PPWDATA";
            case PPRDATA: return "PPRDATA";
            case PPRSTATUS: return "PPRSTATUS";
            case PPWCONTROL: return "PPWCONTROL";
            case PPRCONTROL: return "PPRCONTROL";
            case PPDATADIR: return "PPDATADIR";
            default: return "ioctl " + std::to_string(request);
        }
    }
    CallLog& log_;
    const FakeIdentity* identity_;
    int next_descriptor_ = DESCRIPTOR;
    std::map<int, bool> open_;  // descriptor -> PPEXCL asked on it
    std::set<int> claimed_;
};

// The x86 I/O space around a printer port at `base` (378h unless set):
// data, status and control registers, and an ECP control register (at
// base + 402h unless placed elsewhere) where `has_ecp` (its bits 1-0 read FIFO empty, not full).
// Every other address reads FFh, as an empty bus does.
class FakeIoPorts final : public platform::IoPortCalls {
public:
    // With an identity to watch, each grant is logged with its effective
    // user, and only root gets one.
    explicit FakeIoPorts(CallLog& log, const FakeIdentity* identity = nullptr) : log_(log), identity_(identity) {}

    int ioperm(unsigned long first, unsigned long count, int turn_on) override {
        char text[48];
        std::snprintf(text, sizeof text, "ioperm %lX %lu %d", first, count, turn_on);
        log_.push_back(text + (identity_ != nullptr && turn_on ? identity_->as_user() : ""));
        if (turn_on && identity_ != nullptr && identity_->users.effective != 0) return -EPERM;
        return turn_on && ioperm_error != 0 ? -ioperm_error : 0;
    }
    void outb(uint16_t io_address, uint8_t value) override {
        if (io_address == base) data = value;
        if (io_address == base + 2) control = value;
        if (has_ecp && io_address == ecr()) {
            const uint8_t mode = ecp_mode_fixed ? uint8_t(ecp & 0xE0) : uint8_t(value & 0xE0);
            ecp = uint8_t(mode | (value & 0x1C) | 0x01);
        }
        log_.push_back("outb " + hex3(io_address) + " " + hex2(value));
    }
    uint8_t inb(uint16_t io_address) override {
        uint8_t value = 0xFF;
        if (io_address == base) value = data;
        if (io_address == base + 1) value = status;
        if (io_address == base + 2) value = control;
        if (has_ecp && io_address == ecr()) value = ecp;
        log_.push_back("inb " + hex3(io_address) + " " + hex2(value));
        return value;
    }

    int ioperm_error = 0;
    uint16_t base = 0x378;
    uint8_t data = 0, status = 0x80, control = 0x0C;
    bool has_ecp = false;
    uint16_t ecp_address = 0;  // where the ECP register answers: 0 for base + 402h
    uint8_t ecp = 0x15;  // standard mode, interrupts off, FIFO empty
    // A register whose mode bits (7-5) keep their value whatever is written.
    bool ecp_mode_fixed = false;

private:
    unsigned ecr() const { return ecp_address != 0 ? ecp_address : base + 0x402u; }
    static std::string hex3(unsigned value) {
        char text[8];
        std::snprintf(text, sizeof text, "%03X", value);
        return text;
    }
    CallLog& log_;
    const FakeIdentity* identity_;
};

// What the machine has besides the port tried: a USB printer device, the
// kernel's parallel ports.
class FakeInventory final : public platform::PortInventory {
public:
    std::string usb_printer_device() override { return usb_printer; }
    bool has_parallel_port() override { return parallel_port; }
    std::string usb_printer;
    bool parallel_port = true;
};

// The nodes of /dev as the check sees them: each path the test names
// resolves to its node, which is a character device of its major; any other
// path does not exist. Each call is logged with the effective user.
class FakeDeviceNodes final : public platform::DeviceNodeCalls {
public:
    struct Node {
        std::string resolved;
        bool character_device = true;
        unsigned major = platform::PPDEV_MAJOR;
        int error = 0;  // of resolving the path (EACCES for one in a folder the user cannot read)
    };
    FakeDeviceNodes(CallLog& log, const FakeIdentity& identity) : log_(log), identity_(identity) {}

    int resolve(const std::string& path, std::string& resolved) override {
        log_.push_back("resolve " + path + identity_.as_user());
        const auto node = nodes.find(path);
        if (node == nodes.end()) return ENOENT;
        if (node->second.error != 0) return node->second.error;
        resolved = node->second.resolved.empty() ? path : node->second.resolved;
        return 0;
    }
    int device_node(const std::string& path, bool& character_device, unsigned& major) override {
        log_.push_back("stat " + path + identity_.as_user());
        for (const auto& [name, node] : nodes) {
            if ((node.resolved.empty() ? name : node.resolved) != path) continue;
            character_device = node.character_device;
            major = node.major;
            return 0;
        }
        return ENOENT;
    }

    std::map<std::string, Node> nodes;

private:
    CallLog& log_;
    const FakeIdentity& identity_;
};

}  // namespace fakes
