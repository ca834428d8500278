/*
 * Checks that several input framings build the same avcC record, that wrong framings and sizes are
 * refused, and that parsing undoes the escaping and turns down malformed records. The builder's
 * expected output, kRecord, is also the base that the parser test shortens and alters. The last
 * test replaces an image description extension through Lumivex, with a planned failure to show
 * whether a call was made.
 */
#include "component/avc_config.h"

#include <gmock/gmock.h>

#include "component/description_extension.h"
#include "flat_stream.h"
#include "support/plug_in_test.h"

namespace jvt::test {
namespace {

using lumivex::Lumivex;
using testing::ElementsAre;
using enum NalFraming;

const Bytes kRecord = {1,  77, 0x40, 30, 0xFF, 0xE1, 0, 8, 0x67, 77,  0x40,
                       30, 0,  0,    3,  1,    1,    0, 2, 0x68, 0xCE};

TEST(AvcConfig, EveryInputFramingBuildsTheSameRecord) {
  // The raw SPS ends in 0 0 1 and needs an escape byte; the others bring 0 0 3 1 and must not be
  // escaped twice. The lengths count the escaped form, 8 bytes.
  const struct {
    NalFraming framing;
    Bytes sps, pps;
  } cases[] = {
      {kRaw, {0x67, 77, 0x40, 30, 0, 0, 1}, {0x68, 0xCE}},
      {kStartCodes, {0, 0, 0, 1, 0x67, 77, 0x40, 30, 0, 0, 3, 1}, {0, 0, 0, 1, 0x68, 0xCE}},
      {kLength1, {8, 0x67, 77, 0x40, 30, 0, 0, 3, 1}, {2, 0x68, 0xCE}},
      {kLength2, {0, 8, 0x67, 77, 0x40, 30, 0, 0, 3, 1}, {0, 2, 0x68, 0xCE}},
  };
  Bytes record;
  for (const auto& c : cases) {
    ASSERT_EQ(BuildAvcC(c.framing, c.sps, c.pps, kLength4, record), Result::kOk);
    EXPECT_EQ(record, kRecord);
  }
}

TEST(AvcConfig, BuilderRefusesOtherFramingsAndSizes) {
  // The sizes include the framing, so with a 4-byte length 8 and 5 leave 4 and 1 bytes, and one
  // byte less is refused. 256 passes and 257 does not; 200 raw zeros grow to about 300.
  const struct {
    NalFraming input, output;
    size_t spsSize, ppsSize;
    Result result;
  } cases[] = {
      {kLength4, kLength1, 8, 5, Result::kOk},
      {kLength4, kLength4, 256, 256, Result::kOk},
      {kTaggedSlices, kLength4, 8, 5, Result::kFailed},
      {kLength4, kStartCodes, 8, 5, Result::kFailed},
      {kLength4, kLength4, 7, 5, Result::kParamErr},
      {kLength4, kLength4, 8, 4, Result::kParamErr},
      {kLength4, kLength4, 257, 5, Result::kParamErr},
      {kRaw, kLength4, 8, 0, Result::kParamErr},
      {kRaw, kLength4, 200, 5, Result::kParamErr},  // Too long once its zeros are escaped.
  };
  Bytes record;
  for (const auto& c : cases) {
    EXPECT_EQ(BuildAvcC(c.input, Bytes(c.spsSize), Bytes(c.ppsSize), c.output, record), c.result)
        << c.spsSize << " " << c.ppsSize;
  }
}

TEST(AvcConfig, ParserUnescapesAndRefusesWhatIsMalformed) {
  AvcConfig config;
  Bytes record = kRecord;
  // The low two bits of byte 4 are now 1, hence the length size of 2 below.
  record[4] = record[5] = 0x01;  // Reserved bits may be clear.
  ASSERT_EQ(ParseAvcC(record, config), Result::kOk);
  EXPECT_EQ(config.nalLengthSize, 2u);
  EXPECT_TRUE(std::ranges::equal(config.sps.Bytes(), Bytes{0x67, 77, 0x40, 30, 0, 0, 1}));
  EXPECT_TRUE(std::ranges::equal(config.pps.Bytes(), Bytes{0x68, 0xCE}));

  for (size_t size = 0; size < kRecord.size(); ++size) {
    EXPECT_EQ(ParseAvcC(Bytes(kRecord.begin(), kRecord.begin() + size), config),
              Result::kUnsupported);
  }
  // Two SPS, a long SPS, no PPS, a PPS count with high bits, a long PPS.
  for (const auto& [at, value] : {std::pair{5, 0xE2}, {6, 1}, {16, 0}, {16, 0xE1}, {17, 1}}) {
    record = kRecord;
    // The padding makes the limits refuse the long sets, not missing data: a 1 in byte 6 makes the
    // SPS length 0x108 = 264, and one in byte 17 the PPS length 0x102 = 258.
    record.resize(1000, 1);
    record[at] = value;
    EXPECT_EQ(ParseAvcC(record, config), Result::kUnsupported) << at;
  }
}

using DescriptionExtension = PlugInTest;

TEST_F(DescriptionExtension, IsReplacedOnlyWhenItDiffers) {
  const lumivex::Owned<lumivex::ImageDescription> description(Lumivex::HubImageDescNew(0, 16, 16));
  const auto replace = [&](const Bytes& bytes) {
    return ReplaceDescriptionExtension(bytes, kAvcCExtension, description.get());
  };
  ASSERT_EQ(replace({1, 2}), Result::kOk);
  // Adding would now fail, so kOk for the same bytes shows that nothing was added.
  Lumivex::HostFailCall(Lumivex::HubImageDescExtensionAdd.kSelector, 1);
  EXPECT_EQ(replace({1, 2}), Result::kOk);
  EXPECT_TRUE(Lumivex::HostFailCall(lumivex::kAnyRoutine, 0));

  ASSERT_EQ(replace({1, 3}), Result::kOk);
  lumivex::Owned<lumivex::HandleRecord> first;
  ASSERT_EQ(
      Lumivex::HubImageDescExtensionRead(description.get(), lumivex::Out(first), kAvcCExtension, 1),
      lumivex::Status::kOk);
  // Extension 1 holds the new bytes, so they took the place of 1 2 rather than following them.
  EXPECT_THAT(Bytes(first->bytes, first->bytes + 2), ElementsAre(1, 3));
}

}  // namespace
}  // namespace jvt::test
