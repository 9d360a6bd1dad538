// Several whole reads of a chip made into one image. Each bit of each cell
// is voted on its own: the value most of the reads gave it (a worn bit
// flickers on its own, whatever its neighbours do), or with --merge=and /
// --merge=or the AND / OR of the reads, for a chip whose weak bits are known
// to fall one way. An even count of reads can tie a bit; it then keeps the
// value of the first read, and the cell says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "batch/operation_settings.h"
#include "batch/stability_check.h"
#include "image/image_comparison.h"

namespace batch {

inline constexpr int LEAST_WHOLE_READS = 2;
inline constexpr int MOST_WHOLE_READS = 100;

// "majority", "and", "or"; nothing for any other name.
std::optional<MergeRule> merge_rule_named(std::string_view name);
const char* merge_rule_name(MergeRule rule);

// A cell that did not read the same in every read.
struct UnstableCell {
    int address = 0;
    std::vector<ValueCount> values;  // each value read, in the order first read
    uint8_t held = 0;       // the value the image takes
    uint8_t differing = 0;  // the bits that did not read the same every time
    uint8_t tied = 0;       // majority only: the bits read 1 as often as 0
};

struct ReadsVote {
    image::ChipCells cells{};
    std::vector<UnstableCell> unstable;  // in address order
    int reads = 0;
    MergeRule rule = MergeRule::majority;

    // The cells where some bit had no majority.
    int tied_cells() const;
};

// reads: at least one.
ReadsVote vote_reads(const std::vector<image::ChipCells>& reads, MergeRule rule);

}  // namespace batch
