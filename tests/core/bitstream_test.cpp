/*
 * Checks the way from a framed sample to its NAL units and on to the syntax elements read from
 * their bits, and the way back through escaping. The reader tests compare values, position and
 * failure state, since a reader that has failed goes on giving fixed invalid values until it is
 * set up again. The unit tests split hand-made samples in each framing, then send random units
 * through the writer and both ways of undoing it. Those units are full of zeros, so that most of
 * them need escapes.
 */
#include <gmock/gmock.h>

#include <random>

#include "core/bit_reader.h"
#include "core/nal_units.h"
#include "support/header_syntax.h"

namespace jvt {
namespace {

using Bytes = std::vector<uint8_t>;

// A code with n leading zeros starts at 2^n - 1, so 31 zeros reach 2,147,483,647, and twice that
// is 4,294,967,294, the largest value such a code can hold. The fixed 32 bits in between show at
// once if a code took one bit too many or too few.
TEST(BitReader, CodesOfEveryLengthAreExactAtEveryOffset) {
  for (int offset = 0; offset < 8; ++offset) {
    for (int zeros = 0; zeros < 32; ++zeros) {
      const int64_t least = (int64_t{1} << zeros) - 1;
      const Bytes rbsp =
          test::Syntax{{"", offset, 0},        {"", test::kUe, least},  {"", 32, 0x12345678},
                       {"", test::kSe, least}, {"", test::kSe, -least}, {"", test::kUe, 2 * least}}
              .Rbsp();
      BitReader reader(rbsp);
      EXPECT_EQ(reader.ReadBits(offset), 0u);
      EXPECT_EQ(reader.ReadUe(), least);
      EXPECT_EQ(reader.ReadBits(32), 0x12345678u);
      EXPECT_EQ(reader.ReadSe(), least);
      EXPECT_EQ(reader.ReadSe(), -least);
      EXPECT_TRUE(reader.MoreRbspData());
      EXPECT_EQ(reader.ReadUe(), 2 * least);
      // Only the stop bit and its padding are left. SkipTrailingBits then has to land on the end
      // of the last byte.
      EXPECT_FALSE(reader.MoreRbspData() || reader.PassedStopBit());
      reader.SkipTrailingBits();
      EXPECT_EQ(reader.BitPosition(), 8 * rbsp.size());
      EXPECT_FALSE(reader.Failed());
    }
  }
}

TEST(BitReader, YieldsZerosPastTheEndAndStaysFailed) {
  const Bytes bytes = {0x09, 0x10, 0xFF};
  // The reader gets two of the three bytes. The 0xFF just behind them would show in the window if
  // it read too far.
  BitReader reader({bytes.data(), 2});
  EXPECT_EQ(reader.Window(), 0x09100000u);
  // The 17th bit lies past the end, so it reads as zero and sets the failure.
  EXPECT_EQ(reader.ReadBits(17), 0x0910u << 1);
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.ReadUe(), BitReader::kInvalidUe);
  EXPECT_EQ(reader.ReadSe(), INT32_MIN);
  EXPECT_TRUE(reader.Failed() && reader.RemainingBytes().empty());

  // 32 zero bits are one more than a code can start with, so the read fails although there are
  // bytes left. The new start also has to clear the earlier failure.
  const Bytes no_code = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  InitBitReader(no_code, reader);
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.ReadUe(), BitReader::kInvalidUe);
  EXPECT_TRUE(reader.Failed());
}

TEST(BitReader, ZeroBytesAfterTheStopBitAreNoData) {
  // 0xA4 is 1010 0100 in bits. After four, a data bit of 0 comes before the stop bit; after five,
  // the stop bit itself is next.
  const Bytes rbsp = {0xA4, 0, 0};
  BitReader reader(rbsp);
  reader.SkipBits(4);
  EXPECT_TRUE(reader.MoreRbspData());
  reader.SkipBits(1);
  EXPECT_FALSE(reader.MoreRbspData());
}

TEST(NalUnits, SamplesAreSplitWithinTheirBounds) {
  using enum NalFraming;
  // Lengths that run past the end are cut to it, and a cut-off length field gives no unit. Tagged
  // slices count their 8 header bytes in the length, so 8 means an empty unit and 7 ends the
  // split. They also keep the 3 that the other framings take out after two zeros.
  const struct {
    NalFraming framing;
    Bytes sample;
    std::vector<Bytes> units;
  } cases[] = {
      {kStartCodes, {0, 0, 0, 1, 7, 0, 0, 1, 8, 0, 0, 0, 0, 1, 5, 9}, {{7}, {8}, {5, 9}}},
      {kStartCodes, {5, 1, 0, 0, 1, 0, 0, 1, 6, 0, 0, 1}, {{5, 1}, {}, {6}}},
      {kStartCodes, {0, 0, 1, 5, 0, 0, 3, 1, 0, 0}, {{5, 0, 0, 1}}},
      {kStartCodes, {5, 0, 0, 3, 0, 0, 3, 3, 0, 0, 3}, {{5, 0, 0, 0, 0, 3, 0, 0}}},
      {kStartCodes, {0, 0}, {}},
      {kLength1, {1, 7, 0, 4, 5, 0, 0, 3}, {{7}, {}, {5, 0, 0}}},
      {kLength2, {0, 1, 7, 1, 0, 5, 6}, {{7}, {5, 6}}},
      {kLength4, {0, 0, 0, 1, 7, 0, 0, 0}, {{7}}},
      {kLength4, {255, 255, 255, 255, 7}, {{7}}},
      {kTaggedSlices, {0, 0, 0, 99, 'l', 'v', 'j', 'v', 5, 0, 0, 3}, {{5, 0, 0, 3}}},
      {kTaggedSlices, {0, 0, 0, 8, 'l', 'v', 'j', 'v', 0, 0, 0, 9, 'l', 'v', 'j', 'x', 5}, {{}}},
      {kTaggedSlices, {0, 0, 0, 7, 'l', 'v', 'j', 'v', 5}, {}},
  };
  for (const auto& c : cases) {
    Bytes sample = c.sample;
    NalUnitList list;
    ASSERT_EQ(SplitNalUnits(c.framing, sample, list), Result::kOk);
    std::vector<Bytes> units;
    for (const auto unit : list) units.emplace_back(unit.begin(), unit.end());
    EXPECT_EQ(units, c.units) << testing::PrintToString(c.sample);
  }
}

// A third of the units end in cabac_zero_words, which must come back too. Another third end in a
// stray zero byte, which no RBSP has and a byte stream cannot tell from its own zeros, but a
// length-prefixed framing keeps.
TEST(NalUnits, EscapedUnitsHoldNoStartCodeAndComeBackWhole) {
  std::mt19937 random(1);
  for (int round = 0; round < 3000; ++round) {
    Bytes unit = {0x65};
    // At least two bytes in three are zero and the rest go up to 4, so runs of zeros meet both the
    // values that need an escape, 0 to 3, and one that does not.
    for (int i = random() % 40; i > 0; --i) unit.push_back(random() % 3 ? 0 : random() % 5);
    unit.push_back(0x80);
    const int ending = round % 3;
    // Adds 2, 4 or 6 zero bytes, whole words; the next line adds 1, 3 or 5.
    if (ending == 1) unit.resize(unit.size() + 2 * (1 + random() % 3), 0);
    if (ending == 2) unit.resize(unit.size() + 1 + 2 * (random() % 3), 0);

    // The buffer must have room for the worst case before the write, and only then shrinks to the
    // size written.
    Bytes escaped(MaxEscapedSize(unit.size()));
    escaped.resize(WriteEscapedNalUnit(unit, escaped.data()));
    EXPECT_EQ(escaped.size(), EscapedSize(unit));
    Bytes unescaped = escaped;
    unescaped.resize(RemoveEmulationPrevention(unescaped));
    ASSERT_EQ(unescaped, unit);
    if (ending == 2) continue;

    EXPECT_NE(escaped.back(), 0) << "H.264 7.4.1 lets no unit end in a zero byte";
    Bytes sample(kStartCode.size() + MaxEscapedSize(unit.size()));
    sample.resize(WriteAnnexBNalUnit(unit, sample.data()));
    NalUnitList list;
    SplitStartCodeNalUnits(sample, list);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(Bytes(list[0].begin(), list[0].end()), unit);
  }
}

}  // namespace
}  // namespace jvt
