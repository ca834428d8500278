/*
 * Tests the parsers for parameter sets, slice headers and SEI messages, and the picture geometry
 * and defaults derived from them. Units are described as lists of syntax elements; With changes an
 * element by name, or adds elements behind it, and Rbsp turns the list into bytes. Table supplies
 * the parameter sets that slices and SEI messages refer to, and Parse sends a unit to one parser
 * with a fresh table, so that no case affects the next. Results, printed messages and stored
 * fields are then compared.
 */
#include <gmock/gmock.h>

#include <string>

#include "decoder/headers/parameter_set_table.h"
#include "decoder/headers/sei_parser.h"
#include "decoder/headers/slice_header_parser.h"
#include "decoder/output_geometry.h"
#include "support/header_syntax.h"

namespace jvt {
namespace {

using test::Element;
using test::IdrSlice;
using test::kSe;
using test::kUe;
using test::Pps;
using test::PSlice;
using test::Sps;
using test::Syntax;
using testing::HasSubstr;
using enum Result;

// The elements have no names, so they suit tails that no test changes afterwards.
std::vector<Element> Ues(std::initializer_list<int64_t> values) {
  std::vector<Element> elements;
  for (const int64_t value : values) elements.push_back({"", kUe, value});
  return elements;
}

// `count` commands with the operand 0, and the value that ends them.
std::vector<Element> Commands(int count, int command, int end) {
  std::vector<Element> elements;
  for (int i = 0; i < count; ++i)
    elements.insert(elements.end(), {{"", kUe, command}, {"", kUe, 0}});
  elements.push_back({"", kUe, end});
  return elements;
}

// Full range, colours 1, 6 and 5, timing, VCL parameters with 32-, 10-, 7- and 24-bit lengths.
Syntax SpsWithVui() {
  // Three of the 5-bit lengths are coded minus one, so 31, 9 and 6 mean 32, 10 and 7, while 24 is
  // coded as it is. The SEI test depends on these lengths. cpb_cnt has a name because the range
  // test changes it.
  return Sps().With("vui", 1, {{"", 1, 1},           {"", 8, kExtendedSar},
                               {"", 16, 4},          {"", 16, 3},
                               {"", 2, 3},           {"", 1, 1},
                               {"", 3, 2},           {"", 2, 3},
                               {"", 24, 0x010605},   {"", 1, 1},
                               {"", kUe, 1},         {"", kUe, 2},
                               {"", 1, 1},           {"", 32, 1001},
                               {"", 32, 0xF0000001}, {"", 1, 1},
                               {"", 2, 1},           {"cpb_cnt", kUe, 0},
                               {"", 8, 0x12},        {"", kUe, 0xFFFFFFFE},
                               {"", kUe, 9},         {"", 1, 1},
                               {"", 5, 31},          {"", 5, 9},
                               {"", 5, 6},           {"", 5, 24},
                               {"", 1, 0},           {"pic_struct", 1, 1},
                               {"", 2, 3},           {"", kUe, 2},
                               {"", kUe, 1},         {"", kUe, 16},
                               {"", kUe, 16},        {"", kUe, 3},
                               {"", kUe, 4}});
}

// PPS 0 is plain; 1 has CABAC, 2 explicit weights, 3 redundant pictures, 4 a list for fields.
ParameterSetTable Table(const Syntax& sps = Sps()) {
  ParameterSetTable sets;
  // The sequence set goes in first, because a picture set that names an unknown one is refused.
  EXPECT_EQ(sets.StoreSeqParamSet(sps.Rbsp()), kOk);
  for (const Syntax& pps :
       {Pps(), Pps().With("id", 1).With("cabac", 1), Pps().With("id", 2).With("weighted", 1),
        Pps().With("id", 3).With("redundant", 1), Pps().With("id", 4).With("refs_l0", 31)}) {
    EXPECT_EQ(sets.StorePicParamSet(pps.Rbsp()), kOk);
  }
  return sets;
}

// The parser is chosen by `type` and not by the unit's own first byte, which lets a test hand a
// unit to the wrong parser. Types other than the two parameter sets go to the slice header parser.
Result Parse(NalUnitType type, std::span<const uint8_t> unit) {
  ParameterSetTable sets = Table();
  if (type == NalUnitType::kSps) return sets.StoreSeqParamSet(unit);
  if (type == NalUnitType::kPps) return sets.StorePicParamSet(unit);
  BitReader reader(unit);
  SliceHeader header;
  return PullSliceHeader(reader, sets, header);
}

Syntax WeightedSlice() {
  // The weight table follows the reordering flag in the header, so it is added behind that
  // element. Entry 0 has luma values of its own, while the 0 at the end leaves chroma to its
  // defaults.
  return PSlice().With("pps", 2).With("reorder", 0,
                                      {{"luma_denom", kUe, 7},
                                       {"chroma_denom", kUe, 5},
                                       {"", 1, 1},
                                       {"weight", kSe, -3},
                                       {"offset", kSe, 4},
                                       {"", 1, 0}});
}

// Each case names one element with the last value accepted and the first refused. Some limits
// depend on other elements: a width of 256 macroblocks allows 144 rows, 36864 in all. PPS 4 fails
// for a frame slice since it asks for 32 entries where a frame may have 16, and PPS 9 was never
// stored.
TEST(Headers, EveryRangeEndsWhereTheStandardEndsIt) {
  // Cropping counts in units of two samples. With 10 on the left of a 64-wide picture, 21 on the
  // right leaves 64 - 20 - 42 = 2 columns, and 22 leaves none.
  const Syntax cropped = Sps().With(
      "cropping", 1, {{"", kUe, 10}, {"right", kUe, 0}, {"", kUe, 3}, {"bottom", kUe, 0}});
  const Syntax filtered = PSlice().With("filter", 2, {{"alpha", kSe, 0}, {"beta", kSe, 0}});
  const struct {
    Syntax unit;
    const char* element;
    int64_t last_good, first_bad;
  } cases[] = {
      {Sps(), "id", 31, 32},
      {Sps(), "log2_frame_num", 12, 13},
      {Sps(), "log2_lsb", 12, 13},
      {Sps(), "num_ref_frames", 16, 17},
      {Sps().With("width", 255), "height", 143, 144},
      {Sps().With("height", 0), "width", 36863, 0xFFFFFFFE},
      {cropped, "right", 21, 22},
      {cropped, "bottom", 20, 21},
      {SpsWithVui(), "cpb_cnt", 0, 32},
      {Pps(), "id", 255, 256},
      {Pps(), "sps", 0, 1},
      {Pps(), "refs_l1", 31, 32},
      {Pps(), "bipred", 2, 3},
      {Pps(), "qp", -26, -27},
      {Pps(), "qp", 25, 26},
      {Pps(), "chroma_qp", -12, -13},
      {IdrSlice(), "first_mb", 11, 12},
      {IdrSlice(), "type", 2, 0},
      {PSlice(), "type", 5, 10},
      {PSlice(), "pps", 0, 4},
      {PSlice(), "pps", 0, 9},
      {PSlice(), "qp", 25, 26},
      {PSlice(), "qp", -26, -27},
      {PSlice().With("override", 1, {{"refs", kUe, 0}}), "refs", 15, 16},
      {PSlice().With("reorder", 1, {{"", kUe, 1}, {"diff", kUe, 0}, {"", kUe, 3}}), "diff", 15, 16},
      {PSlice().With("pps", 1).With("marking", 0, {{"init", kUe, 0}}), "init", 2, 3},
      {WeightedSlice(), "luma_denom", 7, 8},
      {WeightedSlice(), "chroma_denom", 7, 8},
      {WeightedSlice(), "weight", 127, 128},
      {WeightedSlice(), "offset", -128, -129},
      {filtered, "filter", 2, 3},
      {filtered, "alpha", 6, 7},
      {filtered, "beta", -6, -7},
  };
  for (const auto& c : cases) {
    // The type comes from the unchanged unit, so both variants reach the same parser.
    const NalUnitType type = NalUnitTypeOf(c.unit.Rbsp());
    EXPECT_EQ(Parse(type, c.unit.With(c.element, c.last_good).Rbsp()), kOk) << c.element;
    EXPECT_EQ(Parse(type, c.unit.With(c.element, c.first_bad).Rbsp()), kBadData) << c.element;
  }
}

// The whole output must match, so an empty message means that nothing may be printed. Refusal and
// message are separate matters: level 9 is reported yet accepted, while unsupported features are
// refused in silence. Eight marking commands and sixteen reordering commands are the most that
// fit; one more is bad data.
TEST(Headers, RefusalsAndTheirMessages) {
  using enum NalUnitType;
  // The first byte 0xE7 has the forbidden top bit set with type 7 below it, and 0x07 is the same
  // type with a nal_ref_idc of 0.
  const struct {
    NalUnitType type;
    Syntax unit;
    Result result;
    std::string message;
  } cases[] = {
      {kSps, Sps().With("nal", 0xE7), kBadData,
       "PullParamSetSPS: wrong forbidden_bit in SPS NAL unit\n"},
      {kSps, Sps().With("nal", 0x07), kBadData,
       "PullParamSetSPS: wrong nal_ref_idc in SPS NAL unit\n"},
      {kPps, Sps(), kBadData, "PullParamSetPPS: wrong nal_unit_type in PPS NAL unit\n"},
      {kSlice, Pps(), kBadData, "PullSliceHeader: wrong nal_unit_type in Slice Data NAL unit\n"},
      {kPps, Pps().With("sps", 32), kBadData,
       "PullParamSetPPS: thiss->seq_parameter_set_id too large\n"},
      {kSps, Sps().With("level", 9), kOk, "\n\t->->->Bad level_idc = 9  <-<-<-\n"},
      {kSps, Sps().With("profile", 100), kUnsupported, ""},
      {kSps, Sps().With("profile", 44), kUnsupported, ""},
      {kSps, Sps().With("frames_only", 0), kUnsupported, ""},
      {kPps, Pps().With("slice_groups", 1), kUnsupported, ""},
      {kSlice, PSlice().With("pps", 3), kUnsupported, ""},
      {kSlice, PSlice().With("type", 3), kUnsupported, ""},
      {kSlice, IdrSlice().With("type", 9), kUnsupported, ""},
      {kSlice, PSlice().With("marking", 1, Commands(8, 1, 0)), kOk, ""},
      {kSlice, PSlice().With("marking", 1, Commands(9, 1, 0)), kBadData, "too many MMCOs received"},
      {kSlice, PSlice().With("marking", 1, Ues({7})), kBadData, "unknown MMCO received"},
      {kSlice, PSlice().With("reorder", 1, Commands(16, 0, 3)), kOk, ""},
      {kSlice, PSlice().With("reorder", 1, Commands(17, 0, 3)), kBadData,
       "bad list length in reordering\n"},
      {kSlice, PSlice().With("reorder", 1, Ues({4})), kBadData,
       "Invalid reordering_of_pic_nums_idc command\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Parse(c.type, c.unit.Rbsp()), c.result) << &c - cases;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << &c - cases;
  }
}

TEST(Headers, UnitsCutShortAreRefused) {
  for (const Syntax& syntax : {Sps(), Pps(), IdrSlice(), WeightedSlice()}) {
    const std::vector<uint8_t> unit = syntax.Rbsp();
    // The longest prefix tried is two bytes short. With just the last byte missing, the syntax
    // could still be complete, as that byte may hold nothing but the stop bit and padding.
    for (size_t size = 1; size + 1 < unit.size(); ++size) {
      // A copy of its own, so that the bytes after the cut are not there to be read.
      const std::vector<uint8_t> cut(unit.begin(), unit.begin() + size);
      EXPECT_EQ(Parse(NalUnitTypeOf(unit), cut), kBadData) << int{unit[0]} << " at " << size;
    }
  }
}

TEST(Headers, WeightsTakeTheirDefaults) {
  const std::vector<uint8_t> unit = WeightedSlice().Rbsp();
  BitReader reader(unit);
  SliceHeader header;
  ASSERT_EQ(PullSliceHeader(reader, Table(), header), kOk);
  // The reader must stop exactly at the stop bit, with no data left over and nothing read beyond
  // it.
  EXPECT_FALSE(reader.MoreRbspData() || reader.PassedStopBit());
  // Luma has the coded pair. Without coded values, chroma gets weight 1 << 5 = 32, which is a
  // factor of one at the denominator 5, and offset 0.
  EXPECT_THAT(header.pred_weight_table.weights[0][0],
              testing::ElementsAre(testing::FieldsAre(-3, 4), testing::FieldsAre(32, 0),
                                   testing::FieldsAre(32, 0)));
}

TEST(Headers, TableReplacesInPlaceAndHoldsThirtyTwo) {
  ParameterSetTable sets;
  // Fills the 32 places of both tables with falling ids, so that position and id differ.
  for (int id = 31; id >= 0; --id) {
    ASSERT_EQ(sets.StoreSeqParamSet(Sps().With("id", id).With("width", id).Rbsp()), kOk);
    ASSERT_EQ(sets.StorePicParamSet(Pps().With("id", 100 + id).With("sps", id).Rbsp()), kOk);
  }
  // A new id finds no place, but id 100, already stored, can still be replaced two lines on.
  EXPECT_EQ(sets.StorePicParamSet(Pps().Rbsp()), kParamErr);
  EXPECT_EQ(sets.FindPicParamSet(0), nullptr);
  EXPECT_EQ(sets.StorePicParamSet(Pps().With("id", 100).With("sps", 7).Rbsp()), kOk);
  // A refused set must leave the stored one untouched: PPS 100 now leads to SPS 7, whose width is
  // still 7.
  EXPECT_EQ(sets.StoreSeqParamSet(Sps().With("id", 7).With("frames_only", 0).Rbsp()), kUnsupported);
  EXPECT_EQ(sets.FindActiveSets(100).sps->pic_width_in_mbs_minus1, 7);
  // First means first stored, not lowest id.
  EXPECT_EQ(sets.FirstSeqParamSet().seq_parameter_set_id, 31);
}

TEST(Headers, VuiIsReadWholeAndGivesTheGeometry) {
  testing::internal::CaptureStdout();
  const SeqParamSet sps =
      Table(SpsWithVui().With("cropping", 1, Ues({1, 2, 3, 4}))).FirstSeqParamSet();
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              HasSubstr("timing_info_present_flag is not supported\n"
                        "conformance to received vcl_hrd_parameters is not tested\n"));
  // The top bit is set, so the value survives only as an unsigned 32-bit number.
  EXPECT_EQ(sps.vui.time_scale, 0xF0000001);
  // This is the largest value a 32-bit Exp-Golomb code can carry, with 31 leading zeros.
  EXPECT_EQ(sps.vui.hrd.bit_rate_value_minus1[0], 0xFFFFFFFE);
  EXPECT_EQ(sps.vui.max_dec_frame_buffering, 4u);
  // The cropping 1, 2, 3, 4 in units of two samples gives columns 2 to 64 - 4 = 60 and rows 6 to
  // 48 - 8 = 40.
  EXPECT_THAT(GetOutputGeometry(sps),
              testing::FieldsAre(PictureWindow{64, 48, 2, 60, 6, 40}, 2, true, true, 1, 6, 5, 255));
  // Without a VUI the window is the whole picture and the three colour codes are 2, the standard's
  // value for unspecified.
  EXPECT_THAT(GetOutputGeometry(Table().FirstSeqParamSet()),
              testing::FieldsAre(PictureWindow{64, 48, 0, 64, 0, 48}, 5, false, false, 2, 2, 2, 0));
}

TEST(Headers, LevelGivesTheVuiDefaults) {
  // The frame count shrinks as pictures grow: 45 x 30 macroblocks allow 6, while the pictures of
  // 12 macroblocks reach the cap of 16. Rates are stored minus one in units of 64 bits per second,
  // so 2999 is 192000. Constraint bit 0x10 turns level 11 into level 1b with 128000, hence 1999.
  const struct {
    Syntax sps;
    uint32_t frames, bit_rate, cpb_size;
  } cases[] = {
      {Sps().With("width", 44).With("height", 29), 6, 156249, 124999},
      {Sps().With("level", 11), 16, 2999, 6249},
      {Sps().With("level", 11).With("constraints", 0x10), 16, 1999, 4374},
      {Sps().With("level", 10), 16, 999, 2187},
  };
  for (const auto& c : cases) {
    const VuiParameters vui = Table(c.sps).FirstSeqParamSet().vui;
    EXPECT_EQ(vui.max_dec_frame_buffering, c.frames);
    EXPECT_EQ(vui.hrd.bit_rate_value_minus1[0], c.bit_rate);
    EXPECT_EQ(vui.hrd.cpb_size_value_minus1[0], c.cpb_size);
  }
}

// Four messages in one unit. Type and size are sums of bytes, 255 meaning that more follows: 0xFF,
// 0xFF, 2 is type 512. The sizes match the bits exactly: the second message has 1 + 32 + 32 + 7 =
// 72 bits, which are 9 bytes, and the third has 96 bits, which are 12.
TEST(Sei, MessagesAreReadOrSkippedBySize) {
  const Syntax unit = {
      {"nal", 8, 6}, {"", 24, 0xFFFF02}, {"", 8, 2},       {"", 16, 0x0180},  // Type 512.
      {"", 8, 0},    {"", 8, 9},         {"", kUe, 0},     {"", 32, 90000},
      {"", 32, 7},   {"", 7, 0x40},      {"", 8, 1},       {"timing_size", 8, 12},
      {"", 10, 513}, {"", 7, 66},        {"", 4, 4},       {"", 2, 1},
      {"", 11, 0},   {"", 8, 24},        {"", 7, 64 + 59}, {"", 1, 0},
      {"", 24, 5},   {"", 22, 0},        {"", 8, 6},       {"recovery_size", 8, 1},
      {"", kUe, 2},  {"", 5, 0b10001}};
  // Starts from an empty state each time, so a zero afterwards shows that a message was not taken
  // in.
  const auto read = [](const Syntax& syntax, const ParameterSetTable& sets, Result result = kOk) {
    const std::vector<uint8_t> rbsp = syntax.Rbsp();
    BitReader reader(rbsp);
    SeiState state;
    EXPECT_EQ(Pull_SEI_Messages(reader, sets, state), result);
    return state;
  };
  const ParameterSetTable sets = Table(SpsWithVui());
  testing::internal::CaptureStdout();
  const SeiState state = read(unit, sets);
  // Only type 512 is reported, and skipping it by its size leaves the reader at the next message.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\t\t\treceived unsupported SEI\n");
  EXPECT_EQ(state.bufferingPeriod.initial_cpb_removal_delay[0], 90000u);
  EXPECT_EQ(state.picTiming.dpb_output_delay, 66u);
  EXPECT_EQ(state.picTiming.timestamp.seconds_value, 59);
  EXPECT_EQ(state.picTiming.timestamp.time_offset, 5u);
  EXPECT_THAT(state.recoveryPoint, testing::FieldsAre(2u, true, false, 0));

  // With no parameter sets the lengths of the timing fields are unknown, so that message is passed
  // over by its size and the recovery point after it is still read.
  const SeiState without_sps = read(unit, {});
  EXPECT_EQ(without_sps.picTiming.dpb_output_delay, 0u);
  EXPECT_EQ(without_sps.recoveryPoint.recovery_frame_cnt, 2u);
  // A size that is too small for its message or runs past the unit costs the recovery point but
  // still returns kOk. The first byte 0x26, type 6 with a nal_ref_idc of 1, is bad data.
  for (const SeiState& cut :
       {read(unit.With("timing_size", 3), sets), read(unit.With("recovery_size", 200), sets),
        read(unit.With("nal", 0x26), sets, kBadData)}) {
    EXPECT_EQ(cut.recoveryPoint.recovery_frame_cnt, 0u);
  }
}

}  // namespace
}  // namespace jvt
