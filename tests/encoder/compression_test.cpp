// The decisions really decide: motion is found, and real video gets small.
#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "encoder/core_driver.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

TEST(Compression, PanIsFoundAtItsTrueSpeed) {
  EncodeJob job(MakeClip(Scene::kPan, 112, 96, 2), "IP");
  job.params.SetAllQps(22);
  job.params.mvr = 8;
  for (const int decision : {0, 2, 3, 4, 5}) {
    job.params.interDecision = static_cast<InterDecision>(decision);
    const auto motion = Encode(job).pictures[1].mbMotion;
    const auto found = std::count_if(motion.begin(), motion.end(), [](const auto& records) {
      return !records.empty() && records[0].mv[0] == MakeMv(kPanSpeed.x, kPanSpeed.y);
    });
    EXPECT_GT(found, std::ssize(motion) * 2 / 3) << decision;
  }
}

// What the coded macroblocks of the pictures of one type use.
std::set<std::string> ToolsUsed(const EncodedClip& encoded, SliceType type) {
  std::set<std::string> tools;
  for (const EncodedPicture& picture : encoded.pictures) {
    if (SliceTypeOf(picture.meta.sliceType) != type) continue;
    for (size_t mb = 0; mb < picture.mbClasses.size(); ++mb) {
      const auto& records = picture.mbMotion[mb];
      if (IsSkip(picture.mbClasses[mb])) {
        tools.insert("skip");
        continue;
      }
      const size_t count = records.size();
      if (count != 1) tools.insert(count == 0 ? "intra" : count <= 4 ? "split" : "sub8x8");
      for (const MotionRecord& record : records) {
        if (record.predMode == PredMode::kBi) tools.insert("bi");
        if (record.refIdx[0] == 1) tools.insert("older");
      }
    }
  }
  return tools;
}

TEST(Compression, EveryToolIsUsedUnlessForbidden) {
  using testing::ElementsAre;
  EncodeJob job(MakeClip(Scene::kCut, 96, 96, 7), "IPPPPBP");
  job.params.mvr = 4;
  job.params.numberOfActiveRefIdx = 2;
  job.params.SetAllQps(30);
  EncodedClip encoded = Encode(job);
  EXPECT_THAT(ToolsUsed(encoded, SliceType::kP),
              ElementsAre("intra", "older", "skip", "split", "sub8x8"));
  EXPECT_THAT(ToolsUsed(encoded, SliceType::kB), testing::IsSupersetOf({"bi", "skip", "split"}));

  job.params.forceInterInP = job.params.forceInterInB = true;
  job.params.onlySubMbIs8x8InP = job.params.interB16x16Only = true;
  job.params.tryPSkippedMode = job.params.tryDirectMode = false;
  job.params.forbiddenPredModeInB = ForbiddenPredMode::kBi;
  job.params.numberOfActiveRefIdx = 1;
  encoded = Encode(job);
  EXPECT_THAT(ToolsUsed(encoded, SliceType::kP), ElementsAre("split"));
  EXPECT_THAT(ToolsUsed(encoded, SliceType::kB), ElementsAre("skip"));
}

// The prediction modes of the partitions and quadrants of coded B macroblocks that the encoder
// chose, with those of direct quadrants left out. It must be coded without direct 16x16 and without
// direct 8x8 inference, so that a quadrant in four records is either direct or a 4x4 split, which
// is left out too.
std::set<PredMode> ChosenModesInB(const EncodedClip& encoded) {
  std::set<PredMode> modes;
  for (const EncodedPicture& picture : encoded.pictures) {
    if (SliceTypeOf(picture.meta.sliceType) != SliceType::kB) continue;
    for (size_t mb = 0; mb < picture.mbClasses.size(); ++mb) {
      const auto& records = picture.mbMotion[mb];
      if (IsSkip(picture.mbClasses[mb]) || records.empty()) continue;
      if (records.size() <= 2) {
        for (const MotionRecord& record : records) modes.insert(record.predMode);
        continue;
      }
      for (size_t quadrant = 0, first = 0; quadrant < 4; ++quadrant) {
        const SubShape shape = SubShapeOf(records[0].partitionShape, static_cast<int>(quadrant));
        if (shape != SubShape::k4x4) modes.insert(records[first].predMode);
        first += SubShapeRecords(shape);
      }
    }
  }
  return modes;
}

// Under either coder, for each search, down to the quadrants that the search splits.
TEST(Compression, ForbiddenModeIsNotChosenInB) {
  JVT_REQUIRE_STREAM("field/foreman-cif-cabac-slices");
  const struct {
    int decision;
    bool whole_quadrants;
  } searches[] = {{0, false}, {3, true}, {4, true}};
  const struct {
    ForbiddenPredMode forbidden;
    PredMode mode;
  } rules[] = {{ForbiddenPredMode::kList0, PredMode::kList0},
               {ForbiddenPredMode::kList1, PredMode::kList1},
               {ForbiddenPredMode::kBi, PredMode::kBi}};
  EncodeJob job(DecodeClip("field/foreman-cif-cabac-slices", 4), "IBBP");
  job.params.SetAllQps(28);
  job.params.mvr = 8;
  job.params.tryDirectMode = false;
  for (const auto& search : searches) {
    job.params.interDecision = static_cast<InterDecision>(search.decision);
    job.params.onlySubMbIs8x8InB = search.whole_quadrants;
    for (const bool cabac : {false, true}) {
      job.params.entropyCodingMode = cabac;
      job.params.forbiddenPredModeInB = ForbiddenPredMode::kNone;
      const std::set<PredMode> free = ChosenModesInB(Encode(job));
      for (const auto& rule : rules) {
        job.params.forbiddenPredModeInB = rule.forbidden;
        const std::set<PredMode> chosen = ChosenModesInB(Encode(job));
        const std::string where = "interDecision " + std::to_string(search.decision) +
                                  (cabac ? " CABAC, mode " : " CAVLC, mode ") +
                                  std::to_string(static_cast<int>(rule.mode));
        EXPECT_TRUE(free.contains(rule.mode)) << where;
        EXPECT_FALSE(chosen.contains(rule.mode)) << where;
      }
    }
  }
}

// H.264 7.4.2.10: a CABAC picture decodes into at most 32/3 bins for each byte of its slices,
// besides 96 for each macroblock (RawMbBits / 32 for 8-bit 4:2:0).
bool KeepsToTheBinLimit(const EncodedPicture& picture, int64_t mbs, int64_t bytes_less = 0) {
  const auto bins = static_cast<int64_t>(picture.cabacBins);
  const auto bytes = static_cast<int64_t>(picture.vclBytes) - bytes_less;
  return 3 * bins <= 32 * bytes + 3 * 96 * mbs;
}

// Each picture ends in just as many cabac_zero_words as it needs; it returns how many did.
int ExpectFewestWordsWithinTheBinLimit(const EncodedClip& clip, int64_t mbs) {
  int padded = 0;
  for (const EncodedPicture& picture : clip.pictures) {
    EXPECT_GT(picture.cabacBins, 0u);
    EXPECT_TRUE(KeepsToTheBinLimit(picture, mbs)) << picture.meta.displayIndex;
    if (picture.cabacZeroWords == 0) continue;
    ++padded;
    EXPECT_FALSE(KeepsToTheBinLimit(picture, mbs, 3)) << "one word fewer would do";
  }
  return padded;
}

// Coded finely, real video has pictures that would not keep to the bin limit.
TEST(Compression, CabacPicturesKeepToTheBinLimit) {
  constexpr const char* kStream = "conformance/HCMP1_HHI_A";
  JVT_REQUIRE_STREAM(kStream);
  EncodeJob job(DecodeClip(kStream, 5), "IBPBP");
  job.params.entropyCodingMode = true;
  const int64_t mbs = job.params.WidthInMbs() * job.params.HeightInMbs();
  const struct { int qp, slices; } cases[] = {{0, 1}, {6, 1}, {10, 1}, {10, 4}, {26, 1}};
  for (const auto [qp, slices] : cases) {
    SCOPED_TRACE(testing::Message() << "QP " << qp << ", " << slices << " slices");
    job.params.SetAllQps(qp);
    job.params.slices = job.params.numberOfThreads = slices;
    const int padded = ExpectFewestWordsWithinTheBinLimit(ExpectRoundTrip(job), mbs);
    EXPECT_EQ(padded > 0, qp < 26) << "the intra picture needs words up to QP 10";
  }
}

// Flat blocks of 0 and 255 with samples out of place take more bins for each byte than anything
// else seen, and need the most cabac_zero_words.
TEST(Compression, TheCostliestPicturesKeepToTheBinLimit) {
  const struct {
    int width, height, inverted, slices;
  } cases[] = {{64, 64, 1, 1}, {64, 64, 3, 3}, {352, 288, 1, 4}, {352, 288, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.inverted
                                    << " inverted, " << c.slices << " slices");
    EncodeJob job(MakeFlatBlockClip(c.width, c.height, 2, c.inverted), "IP");
    job.params.entropyCodingMode = true;
    job.params.SetAllQps(0);
    job.params.slices = job.params.numberOfThreads = c.slices;
    const EncodedClip clip = ExpectRoundTrip(job);
    ExpectFewestWordsWithinTheBinLimit(clip, job.params.WidthInMbs() * job.params.HeightInMbs());
    EXPECT_GT(clip.pictures[0].cabacZeroWords, 0);
  }
}

// On the left, flat macroblocks of two saturated colours, blue and yellow, in a chequerboard, or
// all blue: every prediction of a yellow macroblock from blue samples misses its Cb by 224. On the
// right, faint noise about mid-grey, which `seed` picks and whose levels, predicted from noise, fit
// at any QP.
DecodedPicture MakeColourPicture(int width, int height, bool chequered, uint32_t seed) {
  struct Colour {
    uint8_t y, cb, cr;
  };
  constexpr Colour kBlue = {41, 240, 110}, kYellow = {210, 16, 146};
  std::minstd_rand random(seed);
  const auto sample = [&](int x, int y, int scale, uint8_t Colour::*plane) -> uint8_t {
    if (x * scale >= width / 2) return static_cast<uint8_t>(120 + random() % 16);
    return (chequered && (x * scale / 16 + y * scale / 16) % 2 ? kYellow : kBlue).*plane;
  };
  DecodedPicture picture = {.width = width, .height = height};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.planes.push_back(sample(x, y, 1, &Colour::y));
  }
  for (const auto plane : {&Colour::cb, &Colour::cr}) {
    for (int y = 0; y < height / 2; ++y) {
      for (int x = 0; x < width / 2; ++x) picture.planes.push_back(sample(x, y, 2, plane));
    }
  }
  return picture;
}

int LargestError(const DecodedPicture& a, const DecodedPicture& b) {
  int largest = 0;
  for (size_t n = 0; n < a.planes.size(); ++n) {
    largest = std::max(largest, std::abs(a.planes[n] - b.planes[n]));
  }
  return largest;
}

// At the lowest QPs such colours give DC levels beyond what CAVLC can write. Those macroblocks are
// coded at the least QP at which they fit, which mb_qp_delta states, so that the colours come back
// within a few steps, in intra, predicted and bi-predicted pictures. The chequered picture is the
// one tested. Macroblocks after them ask for the QP of the picture again.
TEST(Compression, SaturatedColoursKeepTheirLevelsAtTheLowestQps) {
  const Clip intra = {MakeColourPicture(64, 48, true, 1)};
  const Clip predicted = {MakeColourPicture(64, 48, false, 1), MakeColourPicture(64, 48, true, 2)};
  const Clip between = {predicted[0], predicted[1], predicted[0]};
  const struct {
    const Clip* clip;
    const char* types;
    int qp, chromaOffset;
    bool interOnly = false;
  } cases[] = {{&intra, "I", 0, 0},
               {&intra, "I", 2, 0},
               {&predicted, "IP", 0, 0},
               {&predicted, "IP", 1, 0},
               {&predicted, "IP", 2, 0, true},
               {&between, "IBP", 0, 0},
               {&between, "IBP", 2, 0, true},
               {&intra, "I", 4, -4},
               {&predicted, "IP", 6, -6}};
  for (const auto& c : cases) {
    for (const bool cabac : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.types << " at QP " << c.qp << ", chroma offset " << c.chromaOffset
                   << (c.interOnly ? ", inter only" : "") << (cabac ? ", CABAC" : ", CAVLC"));
      EncodeJob job(*c.clip, c.types);
      job.params.entropyCodingMode = cabac;
      job.params.SetAllQps(c.qp);
      job.params.chroma_qp_index_offset = c.chromaOffset;
      job.params.forceInterInP = job.params.forceInterInB = c.interOnly;
      const EncodedClip encoded = ExpectRoundTrip(job);
      const int tested = c.clip == &intra ? 0 : 1;
      EXPECT_LE(LargestError((*c.clip)[tested], encoded.reconstruction[tested]), 2);
      // CABAC writes any level, so only CAVLC raises a QP, and here never beyond 9: these colours'
      // luma DC levels fit from QP 7 and their chroma ones from QPc 3, QP 9 at an offset of -6.
      const std::vector<int>& qps = encoded.pictures[tested].mbQps;
      const auto [lowest, highest] = std::ranges::minmax(qps);
      EXPECT_GE(lowest, c.qp);
      EXPECT_EQ(highest > c.qp, !cabac);
      EXPECT_LE(highest, cabac ? c.qp : 9);
      // The last column of each row, whose neighbours are all noise.
      for (int mb_addr = 3; mb_addr < std::ssize(qps); mb_addr += 4) {
        EXPECT_EQ(qps[mb_addr], c.qp) << mb_addr;
      }
    }
  }
}

// A stream to decode for real video, and the interDecision to code it with.
using RealVideo = testing::TestWithParam<std::tuple<const char*, int>>;

TEST_P(RealVideo, PredictedPicturesAreSmallAndCabacSmallerStill) {
  const auto [stream, decision] = GetParam();
  JVT_REQUIRE_STREAM(stream);
  EncodeJob job(DecodeClip(stream, 5), "IBPBP");
  job.params.interDecision = static_cast<InterDecision>(decision);
  job.params.intraDecision = decision == 0 ? IntraDecision::kRd : IntraDecision::kFastRd;
  job.params.mvr = decision == 0 ? 6 : 16;
  job.params.SetAllQps(28);
  const EncodedClip cavlc = ExpectRoundTrip(job);
  job.params.entropyCodingMode = true;
  const EncodedClip cabac = ExpectRoundTrip(job);

  EXPECT_LT(cabac.stream.size(), cavlc.stream.size());
  EXPECT_GT(LumaPsnr(job.clip, cabac.reconstruction), 35);
  const auto bits = [&](int picture) { return cabac.pictures[picture].meta.frameBits; };
  EXPECT_LT(3 * std::max(bits(2), bits(4)), bits(0));
  EXPECT_LT(8 * std::max(bits(1), bits(3)), bits(0));
}

INSTANTIATE_TEST_SUITE_P(Compression, RealVideo,
                         testing::Combine(testing::Values("conformance/BA_MW_D",
                                                          "field/foreman-cif-cabac-slices"),
                                          testing::Values(0, 2, 3, 4, 5)));

}  // namespace
}  // namespace jvt::test
