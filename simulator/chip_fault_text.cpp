#include "simulator/chip_fault_text.h"

#include <string_view>

#include "seam/hex_digits.h"
#include "seam/quoted_word.h"
#include "simulator/simulated_programmer.h"

namespace simulator {
namespace {

std::vector<std::string_view> fields_of(std::string_view given) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t colon = given.find(':');
        fields.push_back(given.substr(0, colon));
        if (colon == std::string_view::npos) return fields;
        given.remove_prefix(colon + 1);
    }
}

std::optional<long> number(std::string_view text, int base, long least, long most) {
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 8) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        const int digit = hex_digit_value(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
    }
    if (value < least || value > most) return std::nullopt;
    return value;
}

std::optional<long> address(std::string_view text) { return number(text, 16, 0, EAROM_LAST_ADDRESS); }
std::optional<long> bit(std::string_view text) { return number(text, 10, 0, 7); }
std::optional<long> level(std::string_view text) { return number(text, 10, 0, 1); }
std::optional<long> data_line(std::string_view text) {
    if (!text.empty() && (text[0] == 'D' || text[0] == 'd')) text.remove_prefix(1);
    return bit(text);
}

std::string needs(const char* form, const std::string& given) {
    return std::string("option '--chip-fault' needs ") + form + ", not " + quoted_word(given);
}

// Records that given makes what mean meaning: "" when nothing said
// otherwise before, else the usage error naming both.
std::string claim(FaultPlan& plan, const std::string& what, const std::string& meaning, const std::string& given) {
    for (const FaultPlan::Claim& earlier : plan.claims) {
        if (earlier.what != what || earlier.meaning == meaning) continue;
        return "option '--chip-fault' gives " + what + " two faults, " + quoted_word(earlier.given) + " and " +
               quoted_word(given) + "; give one";
    }
    plan.claims.push_back({what, meaning, given});
    return "";
}

std::string cell_bit(long address, long bit) {
    return "bit " + std::to_string(bit) + " of cell " + hex_digits(static_cast<uint64_t>(address), 3);
}

}  // namespace

std::string add_fault(FaultPlan& plan, const std::string& given) {
    const std::vector<std::string_view> f = fields_of(given);
    const std::string_view kind = f[0];
    const size_t values = f.size() - 1;
    if (kind == "stuck") {
        const auto a = values == 3 ? address(f[1]) : std::nullopt;
        const auto b = values == 3 ? bit(f[2]) : std::nullopt;
        const auto l = values == 3 ? level(f[3]) : std::nullopt;
        if (!a || !b || !l) return needs("stuck:ADDR:BIT:0|1 (ADDR hexadecimal 0 to 7FF, BIT 0 to 7)", given);
        if (std::string fault = claim(plan, cell_bit(*a, *b), "stuck at " + std::to_string(*l), given); !fault.empty()) {
            return fault;
        }
        plan.stuck.push_back({int(*a), int(*b), int(*l)});
        return "";
    }
    if (kind == "flaky") {
        const bool count_right = values == 2 || values == 3;
        const auto a = count_right ? address(f[1]) : std::nullopt;
        const auto b = count_right ? bit(f[2]) : std::nullopt;
        const auto p = values == 3 ? number(f[3], 10, 1, 100) : std::optional<long>(DEFAULT_FLAKY_PERCENT);
        if (!a || !b || !p) {
            return needs("flaky:ADDR:BIT[:PERCENT] (ADDR hexadecimal 0 to 7FF, BIT 0 to 7, PERCENT 1 to 100)", given);
        }
        if (std::string fault = claim(plan, cell_bit(*a, *b), "flaky " + std::to_string(*p) + " %", given);
            !fault.empty()) {
            return fault;
        }
        plan.flaky.push_back({int(*a), int(*b), int(*p)});
        return "";
    }
    if (kind == "fading") {
        const auto a = values == 2 ? address(f[1]) : std::nullopt;
        const auto b = values == 2 ? bit(f[2]) : std::nullopt;
        if (!a || !b) return needs("fading:ADDR:BIT (ADDR hexadecimal 0 to 7FF, BIT 0 to 7)", given);
        if (std::string fault = claim(plan, cell_bit(*a, *b), "fading", given); !fault.empty()) return fault;
        plan.fading.push_back({int(*a), int(*b), 0});
        return "";
    }
    if (kind == "slow") {
        const auto ms = values == 1 ? number(f[1], 10, 0, SLOWEST_WRITE_MS) : std::nullopt;
        if (!ms) return needs("slow:MS (milliseconds a write cycle takes, 0 to 60000)", given);
        plan.write_time_us = uint32_t(*ms) * 1000;
        return "";
    }
    if (kind == "unplugged" || kind == "unpowered" || kind == "ready-stuck") {
        if (values != 0) return needs((std::string(kind) + " with nothing after it").c_str(), given);
        if (kind == "unplugged") plan.cable.unplugged = true;
        if (kind == "unpowered") plan.cable.unpowered = true;
        if (kind == "ready-stuck") plan.cable.ready_stuck_busy = true;
        return "";
    }
    if (kind == "data-stuck") {
        const auto line = values == 2 ? data_line(f[1]) : std::nullopt;
        const auto l = values == 2 ? level(f[2]) : std::nullopt;
        if (!line || !l) return needs("data-stuck:LINE:0|1 (LINE 0 to 7)", given);
        if (std::string fault = claim(plan, "data line D" + std::to_string(*line), "stuck at " + std::to_string(*l), given);
            !fault.empty()) {
            return fault;
        }
        (*l == 0 ? plan.cable.data_stuck_at_zero : plan.cable.data_stuck_at_one) |= uint8_t(1u << *line);
        return "";
    }
    if (kind == "data-short") {
        const auto first = values == 2 ? data_line(f[1]) : std::nullopt;
        const auto second = values == 2 ? data_line(f[2]) : std::nullopt;
        if (!first || !second || *first == *second) return needs("data-short:LINE:LINE (two lines 0 to 7)", given);
        plan.cable.data_shorted |= uint8_t((1u << *first) | (1u << *second));
        return "";
    }
    if (kind == "select-open") {
        if (values == 0 || (values == 1 && f[1] == "init")) {
            plan.cable.select_open = SelectLine::INIT_A0;
        } else if (values == 1 && f[1] == "select-in") {
            plan.cable.select_open = SelectLine::SELECT_IN_A1;
        } else {
            return needs("select-open, select-open:init or select-open:select-in", given);
        }
        return "";
    }
    return needs("stuck, flaky, fading, slow, unplugged, unpowered, ready-stuck, data-stuck, data-short or "
                 "select-open (see man earom)",
                 given);
}

void apply_faults(const FaultPlan& plan, SimulatedProgrammer& programmer, uint32_t seed) {
    // Stuck bits of one cell add up; a bit given both levels reads 0.
    uint8_t zero[EAROM_CELLS] = {};
    uint8_t one[EAROM_CELLS] = {};
    for (const FaultPlan::BitFault& f : plan.stuck) (f.value == 0 ? zero : one)[f.address] |= uint8_t(1u << f.bit);
    for (const FaultPlan::BitFault& f : plan.stuck) {
        programmer.stick_bits(f.address, zero[f.address], uint8_t(one[f.address] & ~zero[f.address]));
    }
    for (const FaultPlan::BitFault& f : plan.flaky) programmer.make_bit_flaky(f.address, f.bit, f.value);
    for (const FaultPlan::BitFault& f : plan.fading) programmer.make_bit_fade(f.address, f.bit);
    if (plan.write_time_us) programmer.set_write_time_us(*plan.write_time_us);
    programmer.set_cable_faults(plan.cable);
    programmer.seed_flaky_reads(seed);
}

}  // namespace simulator
