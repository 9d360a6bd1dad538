// The patterns a line fault leaves in one image: each address line's copy,
// the data bits held at one level, and the hint that names them only where
// the image is not one value throughout.
#include <gtest/gtest.h>

#include <random>

#include "image/line_patterns.h"

namespace {

using image::ChipCells;

// A varied image: no two of its halves alike on any line, every bit moving,
// even with one bit masked off.
ChipCells varied() {
    ChipCells cells{};
    std::minstd_rand random(7);
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() >> 8);
    return cells;
}

// What a chip reads like with A(line) stuck at level: each address answers
// as the address with that line at level.
ChipCells read_through_stuck_address(const ChipCells& chip, int line, int level) {
    ChipCells read{};
    for (size_t x = 0; x < read.size(); ++x) {
        const size_t reached = level != 0 ? (x | 1u << line) : (x & ~(size_t{1} << line));
        read[x] = chip[reached];
    }
    return read;
}

TEST(LinePatterns, EachStuckAddressLineShowsAsThatLineRepeatingAndNoOther) {
    const ChipCells chip = varied();
    ASSERT_EQ(image::repeating_address_lines(chip), 0);
    for (int line = 0; line < EAROM_ADDRESS_LINES; ++line) {
        for (int level = 0; level <= 1; ++level) {
            SCOPED_TRACE(testing::Message() << "A" << line << " stuck at " << level);
            const ChipCells read = read_through_stuck_address(chip, line, level);
            EXPECT_EQ(image::repeating_address_lines(read), 1u << line);
            const auto hint = image::line_fault_hint(read);
            ASSERT_TRUE(hint.has_value());
            EXPECT_EQ(hint->address_lines, 1u << line);
        }
    }
}

TEST(LinePatterns, TheUpperHalfACopyOfTheLowerIsA10AndOneCellOffIsNot) {
    ChipCells cells = varied();
    for (size_t x = 0; x < 1024; ++x) cells[x + 1024] = cells[x];
    EXPECT_TRUE(image::address_line_repeats(cells, 10));
    EXPECT_FALSE(image::address_line_repeats(cells, 9));
    cells[0x7FF] ^= 0x01;
    EXPECT_FALSE(image::address_line_repeats(cells, 10));
    EXPECT_FALSE(image::address_line_repeats(cells, -1));
    EXPECT_FALSE(image::address_line_repeats(cells, 11));
}

TEST(LinePatterns, ADataBitAtOneLevelIsNamedWithItsLevel) {
    for (int bit = 0; bit < EAROM_DATA_LINES; ++bit) {
        for (int level = 0; level <= 1; ++level) {
            ChipCells cells = varied();
            for (uint8_t& cell : cells) cell = static_cast<uint8_t>(level ? cell | 1u << bit : cell & ~(1u << bit));
            const image::ConstantBits bits = image::constant_data_bits(cells);
            EXPECT_EQ(bits.mask, 1u << bit);
            EXPECT_EQ(bits.levels, level ? 1u << bit : 0u);
            const auto hint = image::line_fault_hint(cells);
            ASSERT_TRUE(hint.has_value());
            EXPECT_EQ(hint->address_lines, 0);
            EXPECT_EQ(hint->data_bits.mask, 1u << bit);
        }
    }
}

TEST(LinePatterns, NoHintForAnImageOfOneValueOrAVariedOne) {
    for (const int value : {0x00, 0xFF, 0x5A}) {
        ChipCells cells{};
        cells.fill(static_cast<uint8_t>(value));
        EXPECT_TRUE(image::holds_one_value(cells));
        EXPECT_EQ(image::repeating_address_lines(cells), 0x7FF);  // the fact stands; the hint declines
        EXPECT_FALSE(image::line_fault_hint(cells).has_value());
    }
    EXPECT_FALSE(image::holds_one_value(varied()));
    EXPECT_FALSE(image::line_fault_hint(varied()).has_value());
}

TEST(LinePatterns, TwoBitsAtOneLevelAreFactsButNoHint) {
    ChipCells cells = varied();
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>((cell | 0x01) & 0x7F);
    EXPECT_EQ(image::constant_data_bits(cells).mask, 0x81);
    EXPECT_EQ(image::constant_data_bits(cells).levels, 0x01);
    EXPECT_FALSE(image::line_fault_hint(cells).has_value());
}

TEST(LinePatterns, AnAddressLineThatRepeatsWinsOverAConstantBit) {
    ChipCells cells = varied();
    for (uint8_t& cell : cells) cell &= 0x7F;
    for (size_t x = 0; x < 1024; ++x) cells[x + 1024] = cells[x];
    const auto hint = image::line_fault_hint(cells);
    ASSERT_TRUE(hint.has_value());
    EXPECT_EQ(hint->address_lines, 1u << 10);
}

}  // namespace
