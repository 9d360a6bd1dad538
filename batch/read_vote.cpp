/*
 * Merges several reads of a chip into one image and records the cells whose reads disagreed.
 * vote_reads walks the addresses, collects each cell's distinct values and changed bits, and calls
 * merged_value only where the reads differ; a small table links merge rules and names in both
 * directions.
 */
#include "batch/read_vote.h"

namespace batch {
namespace {

struct MergeName {
    MergeRule rule;
    const char* name;
};
constexpr MergeName MERGE_NAMES[] = {
    {MergeRule::majority, "majority"}, {MergeRule::and_of_reads, "and"}, {MergeRule::or_of_reads, "or"}};

// One cell's value from its reads, and the bits that tied.
uint8_t merged_value(const std::vector<image::ChipCells>& reads, size_t address, MergeRule rule, uint8_t& tied) {
    tied = 0;
    // All ones leaves an AND unchanged and 0 leaves an OR unchanged, so the first read passes
    // through whole.
    uint8_t all = 0xFF;
    uint8_t any = 0;
    for (const image::ChipCells& read : reads) {
        all &= read[address];
        any |= read[address];
    }
    if (rule == MergeRule::and_of_reads) return all;
    if (rule == MergeRule::or_of_reads) return any;
    uint8_t value = 0;
    const size_t count = reads.size();
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t mask = static_cast<uint8_t>(1u << bit);
        size_t ones = 0;
        for (const image::ChipCells& read : reads) ones += (read[address] & mask) != 0 ? 1 : 0;
        // Doubling avoids a rounded half: of 3 reads, 2 ones give 4 > 3 and set the bit; of 4
        // reads, 2 ones give 4 == 4, a tie.
        if (2 * ones == count) {
            tied |= mask;
            value |= static_cast<uint8_t>(reads.front()[address] & mask);
        } else if (2 * ones > count) {
            value |= mask;
        }
    }
    return value;
}

}  // namespace

std::optional<MergeRule> merge_rule_named(std::string_view name) {
    for (const MergeName& entry : MERGE_NAMES) {
        if (name == entry.name) return entry.rule;
    }
    return std::nullopt;
}

const char* merge_rule_name(MergeRule rule) {
    for (const MergeName& entry : MERGE_NAMES) {
        if (entry.rule == rule) return entry.name;
    }
    return "";
}

int ReadsVote::tied_cells() const {
    int count = 0;
    for (const UnstableCell& cell : unstable) count += cell.tied != 0 ? 1 : 0;
    return count;
}

ReadsVote vote_reads(const std::vector<image::ChipCells>& reads, MergeRule rule) {
    ReadsVote vote;
    vote.reads = static_cast<int>(reads.size());
    vote.rule = rule;
    for (size_t address = 0; address < EAROM_CELLS; ++address) {
        const uint8_t first = reads.front()[address];
        UnstableCell cell;
        for (const image::ChipCells& read : reads) {
            const uint8_t value = read[address];
            // Comparing with the first read is enough: if two reads differ in a bit, one of them
            // differs from the first there. Reads 0F, 0D, 0F give 02.
            cell.differing |= static_cast<uint8_t>(value ^ first);
            bool counted = false;
            for (ValueCount& seen : cell.values) {
                if (seen.value != value) continue;
                ++seen.count;
                counted = true;
                break;
            }
            if (!counted) cell.values.push_back({value, 1});
        }
        // Unanimous reads give the same value under every rule, so the vote is skipped and the
        // cell is not listed.
        if (cell.differing == 0) {
            vote.cells[address] = first;
            continue;
        }
        cell.address = static_cast<int>(address);
        cell.held = merged_value(reads, address, rule, cell.tied);
        vote.cells[address] = cell.held;
        vote.unstable.push_back(std::move(cell));
    }
    return vote;
}

}  // namespace batch
