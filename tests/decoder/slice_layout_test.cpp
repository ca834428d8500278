// How the slices of a sample share its picture. The pictures are made by hand: 3 x 2 macroblocks
// without deblocking, each skipped or flat I_PCM, so that a string of six characters tells one.
#include <gmock/gmock.h>

#include <string>
#include <string_view>

#include "common/annex_b.h"
#include "core/mb_types.h"
#include "decoder/decoder_library.h"
#include "encoder/headers/parameter_set_writer.h"
#include "encoder/headers/slice_header_writer.h"

namespace jvt {
namespace {

using testing::ElementsAreArray;

constexpr char kGrey = '\x80';

// Set 0 is the one that the decoder is opened with; set 1 is of a wider picture.
SeqParamSet Sps(int id) {
  return {.profile_idc = 66,
          .level_idc = 10,
          .seq_parameter_set_id = id,
          .pic_order_cnt_type = 2,
          .num_ref_frames = 1,
          .pic_width_in_mbs_minus1 = 2 + id,
          .pic_height_in_map_units_minus1 = 1,
          .frame_mbs_only_flag = true};
}

PicParamSet Pps(int id) {
  return {.pic_parameter_set_id = id,
          .seq_parameter_set_id = id,
          .deblocking_filter_control_present_flag = true};
}

template <typename Write>
std::vector<uint8_t> MakeUnit(Write write) {
  std::vector<uint8_t> buffer(4096);
  BitWriter writer(buffer);
  EXPECT_EQ(write(writer), Result::kOk);
  buffer.resize(writer.Bytes().size());
  return buffer;
}

std::vector<uint8_t> SpsUnit(int id) {
  return MakeUnit([id](BitWriter& writer) { return PushParamSetSPS(Sps(id), writer); });
}
std::vector<uint8_t> PpsUnit(int id) {
  return MakeUnit([id](BitWriter& writer) { return PushParamSetPPS(Pps(id), writer); });
}

struct Slice {
  int first_mb;
  // A letter is I_PCM with that sample value, a dot is skipped. With a dot it is a P slice.
  std::string_view mbs;
  int cut = 0;  // Bytes that are lost from its end.
  int pps = 0;
};

void WriteSliceData(std::string_view mbs, SliceType type, BitWriter& writer) {
  int run = 0;
  for (const char mb : mbs) {
    if (mb == '.') {
      ++run;
      continue;
    }
    if (type == SliceType::kP) WriteUe(writer, std::exchange(run, 0));
    WriteUe(writer, FirstIntraMbType(type) + kMbIPcm);
    writer.AlignWith(false);
    for (int i = 0; i < kMbLumaSamples + kMbChromaSamples; ++i) writer.WriteBits(mb, 8);
  }
  if (run > 0) WriteUe(writer, run);
  WriteTrailingBits(writer);
}

EscapedUnit SliceUnit(const Slice& slice, int frame_num, bool reference) {
  const SliceType type = slice.mbs.find('.') == slice.mbs.npos ? SliceType::kI : SliceType::kP;
  const SliceHeader header = {
      .nal_ref_idc = reference,
      .nal_unit_type = frame_num == 0 ? NalUnitType::kIdrSlice : NalUnitType::kSlice,
      .first_mb_in_slice = slice.first_mb,
      .slice_type = static_cast<int>(type),
      .pic_parameter_set_id = slice.pps,
      .frame_num = frame_num,
      .disable_deblocking_filter_idc = 1};
  std::vector<uint8_t> unit = MakeUnit([&](BitWriter& writer) {
    JVT_TRY(PushSliceHeader(header, Sps(slice.pps), Pps(slice.pps), writer));
    WriteSliceData(slice.mbs, type, writer);
    return Result::kOk;
  });
  unit.resize(unit.size() - slice.cut);
  return unit;  // Nothing in it needs escaping.
}

class SliceLayout : public testing::Test {
 protected:
  void Open(int threads, DecoOptions options = 0) {
    ASSERT_EQ(JVTLibDecoOpen(SpsUnit(0), PpsUnit(0), threads, options, decoder_), Result::kOk);
    Push({SpsUnit(1), PpsUnit(1)});
  }

  // The picture that comes out, as the last sample of each macroblock; empty if there is none.
  std::string Decode(int frame_num, const std::vector<Slice>& slices, bool reference = true) {
    std::vector<EscapedUnit> units;
    for (const Slice& slice : slices) units.push_back(SliceUnit(slice, frame_num, reference));
    return DecodeUnits(units);
  }

  std::string DecodeUnits(const std::vector<EscapedUnit>& units) {
    Push(units);

    constexpr int kMbBytes = 2 * kMbSize, kRowBytes = 3 * kMbBytes;
    std::vector<uint8_t> packed(kRowBytes * 2 * kMbSize);
    OutputPictureDesc desc = {.base = packed.data(), .rowBytes = kRowBytes};
    std::string picture;
    if (!JVTLibDecoGetPicture(*decoder_, 0, false, &desc, nullptr)) return picture;
    for (int mb = 0; mb < 6; ++mb) {
      picture += packed[(mb / 3 * kMbSize + kMbSize - 1) * kRowBytes + (mb % 3 + 1) * kMbBytes - 1];
    }
    return picture;
  }

  InstanceDecoPtr decoder_;

 private:
  void Push(const std::vector<EscapedUnit>& units) {
    std::vector<uint8_t> sample = FrameSample(units, NalFraming::kLength2);
    EXPECT_EQ(JVTLibDecoPushSample(*decoder_, 0, NalFraming::kLength2, sample), Result::kOk);
  }
};

TEST_F(SliceLayout, EachSliceKeepsToItsOwnMacroblocksAndTheRestIsConcealed) {
  const struct {
    const char* name;
    std::vector<Slice> slices;
    const char* picture;  // After "abcdef".
    int concealed, failed;
    std::vector<uint16_t> refreshed, skipped;
  } cases[] = {
      {"whole", {{0, "A."}, {2, "CD"}, {4, ".."}}, "AbCDef", 0, 0, {2}, {4}},
      {"shuffled", {{4, "EF"}, {1, "..."}, {0, "A"}}, "AbcdEF", 0, 0, {4, 0}, {1}},
      {"first and last lost", {{2, "CD"}}, "abCDef", 4, 0, {2}, {}},
      {"cut short", {{0, "ABC", 100}, {3, "DEF"}}, "ABcDEF", 1, 1, {3}, {}},
      {"cut in its first macroblock", {{0, "ABC"}, {3, "D..", 9}}, "ABCdef", 3, 1, {0}, {}},
      // As many macroblocks are coded as the picture has, yet half of it is missing.
      {"doubled", {{0, "ABC"}, {0, "XYZ"}}, "ABCdef", 3, 1, {0}, {}},
      // Cut at the next slice's start, and so neither all intra nor all skipped as far as it is
      // known; the same for a run of skipped macroblocks that ends just there and goes on after it.
      {"runs into the next", {{2, "CD"}, {0, "ABXYE"}}, "ABCDef", 2, 1, {2}, {}},
      {"skips into the next", {{3, "DEF"}, {0, "......"}}, "abcDEF", 0, 1, {3}, {}},
      {"skips up to the next, then goes on", {{3, "DEF"}, {0, "...X"}}, "abcDEF", 0, 1, {3}, {}},
      {"ends at the next", {{3, "DEF"}, {0, "..."}}, "abcDEF", 0, 0, {3}, {0}},
      {"runs off the picture", {{0, "...."}, {4, "EFXY"}}, "abcdEF", 0, 0, {4}, {0}},
      {"skips off the picture", {{0, "A.........X"}}, "Abcdef", 0, 0, {}, {}},
      {"first lacks its PPS", {{0, "XYZ", 0, 2}, {3, "DEF"}}, "abcDEF", 3, 1, {3}, {}},
      {"first of another size", {{0, "WXYZ", 0, 1}, {4, "EF"}}, "abcdEF", 4, 1, {4}, {}},
      // The reports stay those of the picture before.
      {"none usable", {{0, "XYZ", 0, 1}}, "", 0, 1, {0}, {}},
  };
  for (const int threads : {1, 4}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Open(threads, kDecoOptionReportRefreshed | kDecoOptionReportSkipped);
      ASSERT_EQ(Decode(0, {{0, "abcdef"}}), "abcdef");
      EXPECT_EQ(Decode(1, c.slices), c.picture);
      EXPECT_EQ(DamageSoFar(*decoder_).concealedMbs, c.concealed);
      EXPECT_EQ(DamageSoFar(*decoder_).failedSlices, c.failed);
      EXPECT_THAT(InstanceDeco__Get_RefreshedSlices(*decoder_), ElementsAreArray(c.refreshed));
      EXPECT_THAT(InstanceDeco__Get_SkippedSlices(*decoder_), ElementsAreArray(c.skipped));
      EXPECT_EQ(Decode(0, {{0, "uvw"}, {3, "xyz"}}), "uvwxyz");
    }
  }
}

TEST_F(SliceLayout, ConcealmentTakesTheLastReferencePictureOrGrey) {
  Open(1);
  EXPECT_EQ(Decode(0, {{0, "abcde"}}), std::string("abcde") + kGrey);
  EXPECT_EQ(Decode(1, {{0, "uvwxyz"}}, false), "uvwxyz");
  EXPECT_EQ(Decode(1, {{3, "DEF"}}), "abcDEF");
  EXPECT_EQ(Decode(0, {{0, "A"}}), "AbcDEF");  // Even across an IDR picture.
  EXPECT_TRUE(InstanceDeco__Get_RefreshedSlices(*decoder_).empty()) << "no report was asked for";
}

TEST_F(SliceLayout, PpsDoesNotChangeUnderTheSlicesBeforeIt) {
  const auto pps_0_for_sps_1 = MakeUnit(
      [](BitWriter& writer) { return PushParamSetPPS({.seq_parameter_set_id = 1}, writer); });
  Open(2);
  EXPECT_EQ(
      DecodeUnits({SliceUnit({0, "ab"}, 0, true), pps_0_for_sps_1, SliceUnit({2, "cd"}, 0, true),
                   PpsUnit(0), SliceUnit({4, "ef"}, 0, true), pps_0_for_sps_1}),
      std::string("ab") + kGrey + kGrey + "ef");
  EXPECT_EQ(DamageSoFar(*decoder_).failedSlices, 1);
  EXPECT_EQ(Decode(1, {{0, "uvwxyz"}}), "") << "the last one stays in force";
}

TEST_F(SliceLayout, PSliceBehindAnISliceGetsAGreyReferenceIfThereIsNone) {
  Open(2);
  EXPECT_EQ(Decode(3, {{0, "abcd"}, {4, ".f"}}), std::string("abcd") + kGrey + 'f');
  EXPECT_FALSE(DamageSoFar(*decoder_).Any());
}

}  // namespace
}  // namespace jvt
