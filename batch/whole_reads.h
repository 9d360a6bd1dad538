// The chip read whole, --reads=K times one after another, and the reads
// voted into one image (batch/read_vote.h). With more than one read, lines
// say whether they agree before the image is used:
//
//   all 3 reads agree                                              (status 0)
//   1A3: read 5A 2 times, 58 1 time; unstable bits 1
//   1 of 2048 cells differ between 3 reads; x.hex holds each cell's majority
//   1A3: read 5A 2 times, 58 2 times; no majority, x.hex holds 5A (the first
//        read's); read again with an odd --reads                   (status 3)
//
// The break key and the ending signals end the reads like any read.
#pragma once

#include <vector>

#include "batch/operation_settings.h"
#include "batch/read_vote.h"
#include "image/chip_image.h"
#include "seam/shown_text.h"

namespace batch {

struct WholeRead {
    image::ChipImage chip;  // every cell given
    ReadsVote vote;
    int status = DONE_STATUS;  // CHIP_DIFFERS_STATUS where the reads differ
};

// The verdict's lines for reads of two or more. holder names what takes the
// voted image, as the lines say it: "x.hex holds", "the dump shows".
std::vector<ShownText> verdict_lines(const ReadsVote& vote, const ShownText& holder);

// settings.reads whole reads (one progress line over them all) voted by
// settings.merge; with two or more, the verdict's lines, on standard output,
// or on standard error where standard output carries the image itself.
// The chip's outcome gets the cells and, for two reads or more, the count of
// unstable cells.
WholeRead read_whole_chip(const OperationSettings& settings, const char* operation, const ShownText& holder,
                          bool lines_on_standard_error = false);

}  // namespace batch
