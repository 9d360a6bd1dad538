/*
 * Turns the text of each --chip-fault option into entries of a FaultPlan, then hands the finished
 * plan to the simulated programmer. add_fault splits the text at its colons, reads the fields with
 * strict range checks and picks the branch for the first field; the socket's address and data
 * lines share one template. Most branches record a claim before they store the fault, so that a
 * later option saying otherwise about the same bit, line or address is refused with both texts
 * named. An empty string means the fault was taken, other text is the usage error. Call add_fault
 * for every option first and apply_faults afterwards, since it reads the plan as it stands.
 */
#include "simulator/chip_fault_text.h"

#include <string_view>

#include "seam/hex_digits.h"
#include "seam/quoted_word.h"
#include "simulator/simulated_programmer.h"

namespace simulator {
namespace {

// Cuts the text at every colon and keeps empty fields, so "unplugged:" gives two fields and ""
// gives one empty field. There is at least one field, which lets callers read f[0] and take size()
// - 1 as the count of values. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> fields_of(std::string_view given) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t colon = given.find(':');
        fields.push_back(given.substr(0, colon));
        if (colon == std::string_view::npos) return fields;
        given.remove_prefix(colon + 1);
    }
}

// Reads the whole text as one number; a stray character anywhere refuses it, as does a result
// outside least to most, both of which are allowed themselves.
std::optional<long> number(std::string_view text, int base, long least, long most) {
    // The prefix goes only when something follows it, so a bare "0x" keeps its x and fails as a
    // digit.
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    // The limit of eight counts characters after the prefix, leading zeros included: "00000010" is
    // read, "000000010" is refused.
    if (text.empty() || text.size() > 8) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        // The digit reader knows hexadecimal digits, so the test against base is what turns away
        // "1A" as a decimal number.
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
// Takes "D3", "d3" and "3" alike as 3; a lone "D" leaves an empty text, which number refuses.
std::optional<long> data_line(std::string_view text) {
    if (!text.empty() && (text[0] == 'D' || text[0] == 'd')) text.remove_prefix(1);
    return bit(text);
}

std::optional<long> address_line(std::string_view text) {
    if (!text.empty() && (text[0] == 'A' || text[0] == 'a')) text.remove_prefix(1);
    return number(text, 10, 0, 10);
}

std::string needs(const char* form, const std::string& given) {
    return std::string("option '--chip-fault' needs ") + form + ", not " + quoted_word(given);
}

// Records that given makes what mean meaning: "" when nothing said
// otherwise before, else the usage error naming both.
std::string claim(FaultPlan& plan, const std::string& what, const std::string& meaning, const std::string& given) {
    // Two claims clash only when they concern the same thing and differ in meaning. With bit 0 of
    // cell 010 stuck at 1, the same fault again is accepted, while stuck at 0 is refused. Accepted
    // claims about one thing therefore all agree.
    for (const FaultPlan::Claim& earlier : plan.claims) {
        if (earlier.what != what || earlier.meaning == meaning) continue;
        return "option '--chip-fault' gives " + what + " two faults, " + quoted_word(earlier.given) + " and " +
               quoted_word(given) + "; give one";
    }
    plan.claims.push_back({what, meaning, given});
    return "";
}

// The socket's lines, apart from the cable's data lines ("data line D3").
std::string address_line_name(long line) { return "address line A" + std::to_string(line); }
// claim compares these names as plain text, so the wording keeps a fault of the cable's D3 from
// clashing with one of the socket's D3.
std::string socket_data_line_name(long line) { return "the socket's data line D" + std::to_string(line); }

// Built from the numbers rather than the user's text, so "10" and "0x010" name the same cell. All
// faults of a cell's bit must use this wording, or claim would miss a contradiction between them.
std::string cell_bit(long address, long bit) {
    return "bit " + std::to_string(bit) + " of cell " + hex_digits(static_cast<uint64_t>(address), 3);
}

// The socket's address lines or its data lines: how their FAULTs are named
// and read, and the plan's masks they go into.
template <typename Mask>
struct SocketLines {
    const char* kind;  // "address": the FAULTs address-stuck, address-open, address-short
    const char* range;  // "A0 to A10"
    std::optional<long> (*line)(std::string_view);
    std::string (*name)(long);
    Mask& stuck_at_zero;
    Mask& stuck_at_one;
    Mask& open;
    std::vector<Mask>& shorts;
};

// A line held at one level, open or shorted to another: "" when it was
// taken, else the usage error; nothing when kind names none of them.
template <typename Mask>
std::optional<std::string> add_socket_line_fault(FaultPlan& plan, std::string_view kind,
                                                 const std::vector<std::string_view>& f, const std::string& given,
                                                 const SocketLines<Mask>& lines) {
    const std::string prefix = lines.kind;
    const size_t values = f.size() - 1;
    if (kind == prefix + "-stuck") {
        // The count of values is tested before f[1] and f[2] are touched; a wrong count leaves
        // both results empty and ends in the same usage error as a bad value.
        const auto line = values == 2 ? lines.line(f[1]) : std::nullopt;
        const auto l = values == 2 ? level(f[2]) : std::nullopt;
        if (!line || !l) return needs((prefix + "-stuck:LINE:0|1 (LINE " + lines.range + ")").c_str(), given);
        // The claim comes before the mask is changed, so a contradicted level never reaches the
        // plan's masks. For address-stuck:A3:0 the claim is "address line A3" stuck at 0, and bit
        // 3 (0x0008) then goes into stuck_at_zero.
        if (std::string fault = claim(plan, lines.name(*line), "stuck at " + std::to_string(*l), given);
            !fault.empty()) {
            return fault;
        }
        (*l == 0 ? lines.stuck_at_zero : lines.stuck_at_one) |= Mask(1u << *line);
        return "";
    }
    if (kind == prefix + "-open") {
        const auto line = values == 1 ? lines.line(f[1]) : std::nullopt;
        if (!line) return needs((prefix + "-open:LINE (LINE " + lines.range + ")").c_str(), given);
        if (std::string fault = claim(plan, lines.name(*line), "open", given); !fault.empty()) return fault;
        // The mask type must have a bit for every line that the reader accepts: A10 gives 0x0400
        // in 16 bits, D7 gives 0x80 in 8.
        lines.open |= Mask(1u << *line);
        return "";
    }
    if (kind == prefix + "-short") {
        const auto first = values == 2 ? lines.line(f[1]) : std::nullopt;
        const auto second = values == 2 ? lines.line(f[2]) : std::nullopt;
        if (!first || !second || *first == *second) {
            return needs((prefix + "-short:LINE:LINE (two lines " + lines.range + ")").c_str(), given);
        }
        // A line may be shorted to several others (one bridge over three pins).
        for (const long line : {*first, *second}) {
            // The meaning leaves out the partner line, so A0 shorted to A1 and then to A2 agree,
            // while a line already stuck or open is refused.
            if (std::string fault = claim(plan, lines.name(line), "shorted", given); !fault.empty()) return fault;
        }
        // Each short is kept as its own mask of two bits, A0 with A3 giving 0x0009, so that
        // separate bridges are not merged into one.
        lines.shorts.push_back(Mask((1u << *first) | (1u << *second)));
        return "";
    }
    // No value tells add_fault to go on looking; an empty string would say that the fault was
    // taken.
    return std::nullopt;
}

}  // namespace

// Compares the first field with each kind in turn; a kind that matches returns from its own
// branch, with either the empty string or an error. What is left falls through to the two sets of
// socket lines, then select-open, then the list of known kinds.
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
        // The default percentage stands in when the third value is absent. With a wrong count it
        // is filled in too, but the address and bit are then empty and the fault is refused.
        const auto p = values == 3 ? number(f[3], 10, 1, 100) : std::optional<long>(DEFAULT_FLAKY_PERCENT);
        if (!a || !b || !p) {
            return needs("flaky:ADDR:BIT[:PERCENT] (ADDR hexadecimal 0 to 7FF, BIT 0 to 7, PERCENT 1 to 100)", given);
        }
        // The percentage is part of the meaning: flaky:010:0 and flaky:010:0:10 agree, since 10 is
        // the default, but flaky:010:0:20 contradicts them.
        if (std::string fault = claim(plan, cell_bit(*a, *b), "flaky " + std::to_string(*p) + " %", given);
            !fault.empty()) {
            return fault;
        }
        plan.flaky.push_back({int(*a), int(*b), int(*p)});
        return "";
    }
    if (kind == "fading") {
        const bool count_right = values == 2 || values == 3;
        const auto a = count_right ? address(f[1]) : std::nullopt;
        const auto b = count_right ? bit(f[2]) : std::nullopt;
        const auto p = values == 3 ? number(f[3], 10, 1, MOST_FADING_PASSES) : std::optional<long>(1);
        if (!a || !b || !p) {
            return needs("fading:ADDR:BIT[:PASSES] (ADDR hexadecimal 0 to 7FF, BIT 0 to 7, PASSES 1 to 100)", given);
        }
        if (std::string fault = claim(plan, cell_bit(*a, *b), "fading", given); !fault.empty()) return fault;
        plan.fading.push_back({int(*a), int(*b), int(*p)});
        return "";
    }
    if (kind == "slow") {
        const auto ms = values == 1 ? number(f[1], 10, 0, SLOWEST_WRITE_MS) : std::nullopt;
        if (!ms) return needs("slow:MS (milliseconds a write cycle takes, 0 to 60000)", given);
        // The largest value, 60000 ms, becomes 60,000,000 us and fits in 32 bits. A later slow
        // replaces an earlier one, as the plan holds a single time.
        plan.write_time_us = uint32_t(*ms) * 1000;
        return "";
    }
    if (kind == "unplugged" || kind == "unpowered" || kind == "ready-stuck") {
        // Even an empty value counts here, so "unplugged:" is refused.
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
        // The cable keeps one mask for all its shorted lines: 0:1 gives 0x03, 1:2 gives 0x06, and
        // together they make 0x07.
        plan.cable.data_shorted |= uint8_t((1u << *first) | (1u << *second));
        return "";
    }
    if (kind == "transition") {
        const auto a = values == 3 ? address(f[1]) : std::nullopt;
        const auto b = values == 3 ? bit(f[2]) : std::nullopt;
        const bool way_known = values == 3 && (f[3] == "rise" || f[3] == "fall");
        if (!a || !b || !way_known) return needs("transition:ADDR:BIT:rise|fall (ADDR hexadecimal 0 to 7FF, BIT 0 to 7)", given);
        const bool rise = f[3] == "rise";
        if (std::string fault = claim(plan, cell_bit(*a, *b), rise ? "cannot rise" : "cannot fall", given);
            !fault.empty()) {
            return fault;
        }
        plan.transition.push_back({int(*a), int(*b), rise ? 1 : 0});
        return "";
    }
    if (kind == "coupling") {
        const auto a = values == 4 ? address(f[1]) : std::nullopt;
        const auto b = values == 4 ? bit(f[2]) : std::nullopt;
        const auto victim = values == 4 ? address(f[3]) : std::nullopt;
        const auto victim_bit = values == 4 ? bit(f[4]) : std::nullopt;
        // Two bits of one cell may be coupled; only a bit paired with itself is refused.
        if (!a || !b || !victim || !victim_bit || (*a == *victim && *b == *victim_bit)) {
            return needs("coupling:ADDR:BIT:VICTIM:VBIT (two cells hexadecimal 0 to 7FF, bits 0 to 7; not a bit "
                         "with itself)",
                         given);
        }
        // The claim is on the victim, not on the aggressor, so one bit may disturb several
        // victims, but a victim cannot have two different aggressors or be stuck as well.
        if (std::string fault = claim(plan, cell_bit(*victim, *victim_bit), "coupled to " + cell_bit(*a, *b), given);
            !fault.empty()) {
            return fault;
        }
        plan.couplings.push_back({int(*a), int(*b), int(*victim), int(*victim_bit)});
        return "";
    }
    if (kind == "decoder") {
        const auto cell = values == 2 ? address(f[1]) : std::nullopt;
        const auto other = values == 2 ? address(f[2]) : std::nullopt;
        if (!cell || !other || *cell == *other) {
            return needs("decoder:ADDR:ADDR2 (two different addresses, hexadecimal 0 to 7FF)", given);
        }
        // The second address is the one that goes astray, so it carries the claim: it can reach
        // only one cell, though several addresses may reach the same cell.
        if (std::string fault = claim(plan, "address " + hex_digits(static_cast<uint64_t>(*other), 3),
                                      "reaching cell " + hex_digits(static_cast<uint64_t>(*cell), 3), given);
            !fault.empty()) {
            return fault;
        }
        // The order turns round here: decoder:010:020 is stored as address 020, cell 010.
        plan.shared_cells.push_back({int(*other), int(*cell)});
        return "";
    }
    // The condition asks whether there is a result at all, not whether its text is empty, so a
    // fault that was taken returns "" from here too. The structure holds references into plan,
    // which the template fills directly.
    if (auto fault = add_socket_line_fault(plan, kind, f, given,
                                           SocketLines<uint16_t>{"address", "A0 to A10", address_line, address_line_name,
                                                                 plan.socket.address_stuck_at_zero,
                                                                 plan.socket.address_stuck_at_one,
                                                                 plan.socket.address_open, plan.socket.address_shorts})) {
        return *fault;
    }
    if (auto fault = add_socket_line_fault(plan, kind, f, given,
                                           SocketLines<uint8_t>{"chip-data", "D0 to D7", data_line, socket_data_line_name,
                                                                plan.socket.data_stuck_at_zero,
                                                                plan.socket.data_stuck_at_one, plan.socket.data_open,
                                                                plan.socket.data_shorts})) {
        return *fault;
    }
    if (kind == "select-open") {
        // Without a value the init line is meant. Only one line can be open, so the last
        // select-open given stands.
        if (values == 0 || (values == 1 && f[1] == "init")) {
            plan.cable.select_open = SelectLine::INIT_A0;
        } else if (values == 1 && f[1] == "select-in") {
            plan.cable.select_open = SelectLine::SELECT_IN_A1;
        } else {
            return needs("select-open, select-open:init or select-open:select-in", given);
        }
        return "";
    }
    return needs("stuck, flaky, fading, transition, coupling, decoder, slow, unplugged, unpowered, ready-stuck, "
                 "data-stuck, data-short, select-open, address-stuck, address-open, address-short, chip-data-stuck, "
                 "chip-data-open or chip-data-short (see man earom)",
                 given);
}

void apply_faults(const FaultPlan& plan, SimulatedProgrammer& programmer, uint32_t seed) {
    // Stuck bits of one cell add up; a bit given both levels reads 0.
    uint8_t zero[EAROM_CELLS] = {};
    uint8_t one[EAROM_CELLS] = {};
    // Both masks are gathered over the whole plan before any is handed on, so each call below
    // carries all the stuck bits of its cell. Bit 0 stuck at 1 and bit 3 stuck at 0 in one cell
    // give one = 0x01 and zero = 0x08; the cell is then passed twice with the same masks.
    for (const FaultPlan::BitFault& f : plan.stuck) (f.value == 0 ? zero : one)[f.address] |= uint8_t(1u << f.bit);
    for (const FaultPlan::BitFault& f : plan.stuck) {
        programmer.stick_bits(f.address, zero[f.address], uint8_t(one[f.address] & ~zero[f.address]));
    }
    for (const FaultPlan::BitFault& f : plan.flaky) programmer.make_bit_flaky(f.address, f.bit, f.value);
    for (const FaultPlan::BitFault& f : plan.fading) programmer.make_bit_fade(f.address, f.bit, f.value);
    for (const FaultPlan::BitFault& f : plan.transition) {
        const auto mask = uint8_t(1u << f.bit);
        // One of the two masks is always 0: the first blocks rising, the second falling.
        programmer.block_transitions(f.address, f.value != 0 ? mask : 0, f.value != 0 ? 0 : mask);
    }
    for (const ChipFaults::Coupling& c : plan.couplings) {
        programmer.couple_bits(c.aggressor, c.aggressor_bit, c.victim, c.victim_bit);
    }
    for (const ChipFaults::SharedCell& shared : plan.shared_cells) programmer.share_cell(shared.address, shared.cell);
    // The test is for a time being present, not for it being nonzero, so slow:0 still takes
    // effect.
    if (plan.write_time_us) programmer.set_write_time_us(*plan.write_time_us);
    programmer.set_cable_faults(plan.cable);
    programmer.set_socket_faults(plan.socket);
    programmer.seed_flaky_reads(seed);
}

}  // namespace simulator
