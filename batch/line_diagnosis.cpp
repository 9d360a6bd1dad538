#include "batch/line_diagnosis.h"

#include <algorithm>
#include <bit>

namespace batch::lines {
namespace {

// Every fault of one line, or between two, of lines 0 to count - 1.
std::vector<LineFault> single_faults(int count, std::initializer_list<FaultKind> of_one) {
    std::vector<LineFault> faults;
    for (const FaultKind kind : of_one) {
        for (int line = 0; line < count; ++line) faults.push_back({kind, line});
    }
    for (const FaultKind kind : {FaultKind::shorted_low_wins, FaultKind::shorted_high_wins}) {
        for (int line = 0; line < count; ++line) {
            for (int other = line + 1; other < count; ++other) faults.push_back({kind, line, other});
        }
    }
    return faults;
}

bool is_short(const LineFault& fault) {
    return fault.kind == FaultKind::shorted_low_wins || fault.kind == FaultKind::shorted_high_wins;
}

// Two faults that make a pair worth matching: not both on the same lines.
bool pair_of_interest(const LineFault& a, const LineFault& b) {
    return !(a.line == b.line && a.other == b.other);
}

// The smallest sets of faults (none, one, then two) for which matches holds:
// all those of the first size that has any.
template <typename Matches>
std::vector<std::vector<LineFault>> smallest_explanations(const std::vector<LineFault>& singles, Matches matches) {
    std::vector<std::vector<LineFault>> found;
    if (matches(std::vector<LineFault>{})) return {{}};
    for (const LineFault& fault : singles) {
        if (matches(std::vector<LineFault>{fault})) found.push_back({fault});
    }
    if (!found.empty()) return found;
    for (size_t i = 0; i < singles.size(); ++i) {
        for (size_t j = i + 1; j < singles.size(); ++j) {
            if (!pair_of_interest(singles[i], singles[j])) continue;
            const std::vector<LineFault> pair{singles[i], singles[j]};
            if (matches(pair)) found.push_back(pair);
        }
    }
    return found;
}

bool even_parity(unsigned value) { return std::popcount(value) % 2 == 0; }

}  // namespace

uint16_t through_faults(const std::vector<LineFault>& faults, uint16_t value) {
    // The shorts first (they join what drives the lines), then what holds a
    // line at one level whatever drives it.
    for (const LineFault& fault : faults) {
        if (!is_short(fault)) continue;
        const auto both = static_cast<uint16_t>(1u << fault.line | 1u << fault.other);
        const bool all_high = (value & both) == both;
        const bool any_high = (value & both) != 0;
        const bool level = fault.kind == FaultKind::shorted_low_wins ? all_high : any_high;
        value = static_cast<uint16_t>(level ? value | both : value & ~both);
    }
    for (const LineFault& fault : faults) {
        const auto bit = static_cast<uint16_t>(1u << fault.line);
        if (fault.kind == FaultKind::stuck_low || fault.kind == FaultKind::not_reaching) value &= static_cast<uint16_t>(~bit);
        if (fault.kind == FaultKind::stuck_high) value |= bit;
    }
    return value;
}

// ---- the address lines ----

std::vector<uint16_t> address_probes() {
    constexpr uint16_t all_lines = (1u << ADDRESS_LINES) - 1;
    std::vector<uint16_t> probes{0};
    for (int line = 0; line < ADDRESS_LINES; ++line) probes.push_back(static_cast<uint16_t>(1u << line));
    probes.push_back(all_lines);
    for (int line = 0; line < ADDRESS_LINES; ++line) probes.push_back(static_cast<uint16_t>(all_lines & ~(1u << line)));
    return probes;
}

std::vector<size_t> probes_to_write(const std::vector<uint8_t>& reads) {
    std::vector<size_t> chosen;
    for (size_t i = 0; i < reads.size(); ++i) {
        const bool shared = std::count(reads.begin(), reads.end(), reads[i]) > 1;
        if (shared) chosen.push_back(i);
    }
    return chosen;
}

std::vector<uint8_t> probe_values(size_t count, const std::vector<uint8_t>& keep) {
    std::vector<uint8_t> values;
    // From 0x5A on (a byte of both levels in both halves), round the byte.
    for (unsigned step = 0; step < 256 && values.size() < count; ++step) {
        const auto value = static_cast<uint8_t>(0x5A + step);
        if (!even_parity(value)) continue;
        if (std::find(keep.begin(), keep.end(), value) != keep.end()) continue;
        values.push_back(value);
    }
    return values;
}

AddressVerdict judge_address_lines(const std::vector<uint16_t>& probes, const std::vector<size_t>& written,
                                   const std::vector<uint8_t>& values, const std::vector<uint8_t>& after) {
    AddressVerdict verdict;
    // Each probe's cell as the reads show it: a probe not written holds a
    // byte of its own, so a cell of its own; a written probe reads what the
    // last write into its cell put there, so its cell is that write's probe.
    constexpr int NOT_KNOWN = -1;
    std::vector<int> cell(probes.size(), NOT_KNOWN);
    for (size_t i = 0; i < probes.size(); ++i) cell[i] = static_cast<int>(i);
    for (size_t order = 0; order < written.size(); ++order) {
        const size_t probe = written[order];
        const auto by = std::find(values.begin(), values.end(), after[order]);
        const size_t writer = static_cast<size_t>(by - values.begin());
        // Only a later write can overwrite a probe's own, and that write's
        // probe must read its own byte.
        const bool consistent = by != values.end() && writer >= order && after[writer] == values[writer];
        if (!consistent) {
            cell[probe] = NOT_KNOWN;
            verdict.faulty_cells.push_back({probes[probe], values[order], after[order]});
            continue;
        }
        cell[probe] = static_cast<int>(written[writer]);
    }

    const auto matches = [&](const std::vector<LineFault>& faults) {
        for (size_t a = 0; a < probes.size(); ++a) {
            if (cell[a] == NOT_KNOWN) continue;
            const uint16_t reached = through_faults(faults, probes[a]);
            for (size_t b = a + 1; b < probes.size(); ++b) {
                if (cell[b] == NOT_KNOWN) continue;
                if ((reached == through_faults(faults, probes[b])) != (cell[a] == cell[b])) return false;
            }
        }
        return true;
    };
    const std::vector<std::vector<LineFault>> explanations = smallest_explanations(
        single_faults(ADDRESS_LINES, {FaultKind::not_reaching}), matches);
    if (explanations.size() == 1) {
        verdict.faults = explanations.front();
        return verdict;
    }
    // No one explanation: the probes that answer as one, as they stand.
    for (size_t a = 0; a < probes.size(); ++a) {
        if (cell[a] == NOT_KNOWN || cell[a] != static_cast<int>(a)) continue;
        std::vector<uint16_t> group;
        for (size_t b = 0; b < probes.size(); ++b) {
            if (cell[b] == cell[a]) group.push_back(probes[b]);
        }
        if (group.size() > 1) {
            std::sort(group.begin(), group.end());
            verdict.unexplained.push_back(group);
        }
    }
    return verdict;
}

// ---- the data lines ----

std::vector<uint8_t> data_patterns() {
    std::vector<uint8_t> patterns;
    for (int line = 0; line < DATA_LINES; ++line) patterns.push_back(static_cast<uint8_t>(1u << line));
    patterns.push_back(0xFF);
    return patterns;
}

DataVerdict judge_data_lines(const std::vector<DataReading>& readings, const std::vector<uint8_t>& other_reads) {
    DataVerdict verdict;
    for (const DataReading& r : readings) verdict.wrong_bits |= static_cast<uint8_t>(r.wrote ^ r.read);
    if (verdict.wrong_bits == 0) return verdict;

    const auto matches = [&](const std::vector<LineFault>& faults) {
        for (const DataReading& r : readings) {
            if (through_faults(faults, r.wrote) != r.read) return false;
        }
        return true;
    };
    // A line fault leaves its mark on every read: each is a level the lines can carry.
    const auto refuted = [&](const std::vector<LineFault>& faults) {
        for (const uint8_t read : other_reads) {
            if (through_faults(faults, read) != read) return true;
        }
        return false;
    };
    const std::vector<std::vector<LineFault>> explanations = smallest_explanations(
        single_faults(DATA_LINES, {FaultKind::stuck_low, FaultKind::stuck_high}), matches);
    std::vector<std::vector<LineFault>> standing;
    for (const std::vector<LineFault>& faults : explanations) {
        if (!refuted(faults)) standing.push_back(faults);
    }
    if (standing.size() == 1) {
        verdict.faults = standing.front();
    } else if (!explanations.empty() && standing.empty()) {
        verdict.cell_at_fault = true;
    } else {
        verdict.unexplained = true;
    }
    return verdict;
}

}  // namespace batch::lines
