// Whatever the options and the input, the decoder must see what the encoder reconstructed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <tuple>

#include "encoder/core_driver.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

struct Factor {
  const char* name;
  std::vector<int> values;
  void (*apply)(int value, EncodeJob& job);
};

// The cast lets one table of ints fill flags, numbers and enums alike.
template <auto kField>
void Set(int value, EncodeJob& job) {
  auto& field = job.params.*kField;
  field = static_cast<std::remove_reference_t<decltype(field)>>(value);
}

// The lowest bit goes to the first field, and the comma fold keeps that order. For bShapes, 5 is
// binary 101: it sets interB16x16Only, clears onlySubMbIs8x8InB and sets tryBSubMode.
template <auto... kFields>
void SetFlags(int bits, EncodeJob& job) {
  ((job.params.*kFields = bits & 1, bits >>= 1), ...);
}

// Changes only the parameters; the test must also swap in a clip of 80 by 128, or the sizes would
// not agree.
void SetLayout(int sub_frames, EncodeJob& job) {
  if (!sub_frames) return;
  job.params.usage = Usage::kPalaver;
  job.params.width = 80;
  job.params.height = 128;
}

// Every third picture hears that slices were lost (1), that the first was skipped (2), or both.
void SetFeedback(int kinds, EncodeJob& job) {
  job.beforePicture = [kinds](int coded, CompCore& core, CompFrameRequest&) {
    const SliceList first_slice = {.count = 1};
    // Cleared before each picture, so that a report made for picture 2 does not linger into
    // pictures 3 and 4.
    core.sliceFeedback = {};
    if (coded % 3 == 2 && kinds & 1) core.sliceFeedback.received = first_slice;
    if (coded % 3 == 2 && kinds & 2) core.sliceFeedback.skipped = first_slice;
  };
}

void SetDeblocking(int mode, EncodeJob& job) {
  job.params.loopFilterParmsSentJVTLib = static_cast<DeblockMode>(mode);
  job.params.alphaC0OffsetDiv2 = 3;
  job.params.betaOffsetDiv2 = -2;
}

// The small maxSubMbRectSize holds for 0 as well. A level also sets mvRangeMax to 4 samples, and
// that is what makes the round-trip test check the vectors.
void SetLevel(int level_idc, EncodeJob& job) {
  job.params.profile_idc = level_idc ? kExtendedIdc : 0;
  job.params.level_idc = level_idc;
  job.params.maxSubMbRectSize = 48;  // So small that it bites.
  job.params.mvRangeMax = level_idc ? 4 : 0;
}

// A value that stands twice is the usual one: it is chosen more often, so that the restrictions do
// not hide one another.
const std::vector<Factor>& Factors() {
  using P = compParams;
  // A row holds its values in the order of this table, and the test applies them by the same
  // index.
  static const std::vector<Factor> factors = {
      {"cabac", {0, 1}, Set<&P::entropyCodingMode>},
      {"intraDecision", {0, 1, 2}, Set<&P::intraDecision>},
      {"interDecision", {0, 1, 2, 3, 4, 5}, Set<&P::interDecision>},
      {"intraPruning", {0, 2, 3}, Set<&P::intraPruning>},
      {"interPruning", {0, 2, 4, 4}, Set<&P::interPruning>},
      {"codedPruning", {0, 1, 2, 2}, Set<&P::codedPruning>},
      {"skipRemoval", {0, 1}, Set<&P::skipRemoval>},
      {"trials", {-1, 1, 5, 23, 127}, Set<&P::nMinMCostModesForRDOpt>},
      {"spatial", {0, 1}, Set<&P::direct_spatial_mv_pred_flag>},
      {"inference", {0, 1}, Set<&P::direct_8x8_inference_flag>},
      {"references", {1, 2, 3}, Set<&P::numberOfActiveRefIdx>},
      {"pShapes", {0, 0, 1, 2}, SetFlags<&P::interP16x16Only, &P::onlySubMbIs8x8InP>},
      {"bShapes",
       {4, 4, 0, 5, 6},
       SetFlags<&P::interB16x16Only, &P::onlySubMbIs8x8InB, &P::tryBSubMode>},
      {"forbidden", {-1, -1, 0, 1, 2}, Set<&P::forbiddenPredModeInB>},
      {"skips",
       {7, 7, 0, 3, 4},
       SetFlags<&P::tryPSkippedMode, &P::tryBSkippedMode, &P::tryDirectMode>},
      {"intraShapes", {0, 0, 1, 2, 3}, SetFlags<&P::intra16x16Only, &P::intra4x4Only>},
      {"forced",
       {0, 0, 0, 0, 1, 6},
       SetFlags<&P::forceIntraInPB, &P::forceInterInP, &P::forceInterInB>},
      {"qp", {0, 26, 26, 51}, [](int qp, EncodeJob& job) { job.params.SetAllQps(qp); }},
      {"chromaOffset", {0, -12, 12}, Set<&P::chroma_qp_index_offset>},
      {"modMbQp", {0, 1}, Set<&P::modMbQp>},
      {"refresh", {0, 1, 2, 3}, Set<&P::intraRefresh>},
      {"subFrames", {0, 0, 1}, SetLayout},
      {"feedback", {0, 1, 2, 3}, SetFeedback},
      {"deblocking", {0, 1, 2, 3, 4}, SetDeblocking},
      {"noLoopFiltB", {0, 0, 1}, Set<&P::noLoopFiltB>},
      {"slices", {1, 1, 3, 7}, Set<&P::slices>},
      {"uneven", {0, 1}, Set<&P::slcCPU>},
      {"mvr", {0, 3, 8}, Set<&P::mvr>},
      {"mvrRefine", {0, 1, 2, 3, 7}, Set<&P::mvrRefine>},
      {"level", {0, 0, 30}, SetLevel}};
  return factors;
}

using Row = std::vector<int>;  // A value of each factor.

// Rows in which every value of each factor meets every value of each other one. Each is the most
// useful of a few random rows that have the first pair still missing.
std::vector<Row> PairwiseRows() {
  const std::vector<Factor>& factors = Factors();
  const int count = static_cast<int>(factors.size());
  // Visits pairs with a < b only. The tuples in the set are built in that order, so a lookup the
  // other way round would miss them.
  const auto for_each_pair = [count](auto visit) {
    for (int a = 0; a < count; ++a) {
      for (int b = a + 1; b < count; ++b) visit(a, b);
    }
  };
  std::set<std::tuple<int, int, int, int>> missing;
  for_each_pair([&](int a, int b) {
    for (const int x : factors[a].values) {
      for (const int y : factors[b].values) missing.insert({a, x, b, y});
    }
  });

  std::vector<Row> rows;
  // The default seed gives the same rows on each call. The shares depend on that, because each
  // builds the list for itself and takes its own part.
  for (std::mt19937 random; !missing.empty();) {
    Row best;
    // The first missing pair always fits into the fresh row, so each attempt gains at least 1.
    // Hence best is never empty, the set shrinks with each row and the loop ends.
    for (int attempt = 0, best_gain = 0; attempt < 8; ++attempt) {
      Row row;
      for (const Factor& f : factors) row.push_back(f.values[random() % f.values.size()]);
      std::vector<bool> fixed(count);
      // Plants missing pairs into the random row, skipping those that touch a factor already
      // fixed. While more than 200 are missing one is enough, since chance covers many others;
      // near the end, as many as fit are planted, because random values would seldom hit the few
      // that remain.
      for (const auto& [a, x, b, y] : missing) {
        if (fixed[a] || fixed[b]) continue;
        std::tie(row[a], row[b]) = std::pair(x, y);
        fixed[a] = fixed[b] = true;
        if (missing.size() > 200) break;
      }
      int gain = 0;
      for_each_pair([&](int a, int b) { gain += missing.contains({a, row[a], b, row[b]}); });
      if (gain > best_gain) std::tie(best, best_gain) = std::pair(row, gain);
    }
    for_each_pair([&](int a, int b) { missing.erase({a, best[a], b, best[b]}); });
    rows.push_back(best);
  }
  return rows;
}

// Vectors are in quarter samples, hence the factor 4, and only the vertical component is held to
// the range.
void ExpectVectorsWithin(int range, const EncodedClip& encoded) {
  for (const EncodedPicture& picture : encoded.pictures) {
    for (const auto& records : picture.mbMotion) {
      for (const MotionRecord& record : records) {
        ASSERT_LE(std::max(std::abs(record.mv[0].y), std::abs(record.mv[1].y)), 4 * range);
      }
    }
  }
}

// The job is taken by value, so the thread count does not leak into the caller's next run. The
// kernel form is chosen before encoding and its guard lives until the streams are compared.
// EXPECT_TRUE keeps a failure from printing both streams.
void ExpectSameBytesFromPlainKernelsOnEightThreads(EncodeJob job, const EncodedClip& encoded) {
  const ScopedKernelForm plain(KernelForm::kPlain);
  job.params.numberOfThreads = 8;
  EXPECT_TRUE(Encode(job).stream == encoded.stream);
}

constexpr int kShares = 6;  // So that the rows can run side by side.
using Options = testing::TestWithParam<int>;

TEST_P(Options, RoundTripInEveryPair) {
  const std::vector<Row> rows = PairwiseRows();
  const Clip small = MakeClip(Scene::kObjects, 64, 64, 9);
  const Clip stacked = MakeClip(Scene::kObjects, 80, 128, 9);
  // Share 2 takes rows 2, 8, 14 and so on, so the shares together cover each row once.
  for (size_t index = GetParam(); index < rows.size(); index += kShares) {
    EncodeJob job(small, "IPBPBBPBi");
    testing::Message description;
    for (size_t i = 0; i < Factors().size(); ++i) {
      Factors()[i].apply(rows[index][i], job);
      description << Factors()[i].name << '=' << rows[index][i] << ' ';
    }
    SCOPED_TRACE(description);
    if (job.params.usage == Usage::kPalaver) job.clip = stacked;

    const EncodedClip encoded = ExpectRoundTrip(job);
    if (job.params.mvRangeMax != 0) ExpectVectorsWithin(job.params.mvRangeMax, encoded);
    ExpectSameBytesFromPlainKernelsOnEightThreads(job, encoded);
  }
}

INSTANTIATE_TEST_SUITE_P(Encoder, Options, testing::Range(0, kShares));

// The name becomes the suffix of the test's name, so it must be unique and hold no spaces or
// dashes.
struct HardInput {
  const char* name;
  Scene scene;
  int width, height;
};
using Input = testing::TestWithParam<HardInput>;

TEST_P(Input, RoundTripsAtEveryExtreme) {
  const HardInput& input = GetParam();
  EncodeJob job(MakeClip(input.scene, input.width, input.height, 6), "IPBPBP");
  job.params.mvr = 5;
  for (int variant = 0; variant < 12; ++variant) {
    SCOPED_TRACE(variant);
    const int qp = std::array{0, 26, 51}[variant % 3];
    job.params.SetAllQps(qp);
    job.params.entropyCodingMode = variant / 3 % 2;
    job.params.intraDecision = variant < 6 ? IntraDecision::kRd : IntraDecision::kFastRd;
    // The extra 2 in the second half makes each decision meet another QP and the other entropy
    // coder. Decision 0 comes at variant 0 with QP 0 and mode 0, then at variant 10, as (10 + 2) %
    // 6, with QP 26 and mode 1. Without it, both visits would have the same QP.
    job.params.interDecision = static_cast<InterDecision>((variant + variant / 6 * 2) % 6);
    job.params.slices = 1 + variant % 4;
    const EncodedClip encoded = ExpectRoundTrip(job);
    ExpectSameBytesFromPlainKernelsOnEightThreads(job, encoded);
    if (qp == 0) {
      EXPECT_GT(LumaPsnr(job.clip, encoded.reconstruction), 50);
    }
  }
}

// Sizes that are no multiple of 16, such as 18 by 34, need cropping; a single row or column leaves
// macroblocks without some of their neighbours.
INSTANTIATE_TEST_SUITE_P(Encoder, Input,
                         testing::Values(HardInput{"Noise", Scene::kNoise, 48, 32},
                                         HardInput{"BlackAndWhite", Scene::kBlackAndWhite, 48, 32},
                                         HardInput{"Edges", Scene::kEdges, 48, 48},
                                         HardInput{"Cut", Scene::kCut, 48, 48},
                                         HardInput{"OneMacroblock", Scene::kObjects, 16, 16},
                                         HardInput{"Cropped", Scene::kObjects, 18, 34},
                                         HardInput{"OneColumn", Scene::kObjects, 16, 80},
                                         HardInput{"OneRow", Scene::kObjects, 80, 16}),
                         [](const auto& test) { return test.param.name; });

TEST(Encoder, FastMotionRoundTripsWithinTheLevelsRange) {
  EncodeJob job(MakeClip(Scene::kFastMotion, 64, 160, 4), "IPBP");
  job.params.mvRangeMax = 63;
  job.params.direct_spatial_mv_pred_flag = false;
  for (int decision = 0; decision < 6; ++decision) {
    SCOPED_TRACE(decision);
    job.params.interDecision = static_cast<InterDecision>(decision);
    // A radius of 200 goes far past the allowed 63 samples, so it is mvRangeMax and not the search
    // radius that has to hold the vectors back.
    job.params.mvr = decision == 0 ? 12 : 200;
    ExpectVectorsWithin(job.params.mvRangeMax, ExpectRoundTrip(job));
  }
}

// The skip run of its P picture and the first_mb_in_slice of the last slices of its I picture take
// codes of more than 25 bits.
TEST(Encoder, PictureOfMoreThan8190MacroblocksRoundTrips) {
  // This is 128 by 65 macroblocks, 8320 in all. An Exp-Golomb code grows from 25 to 27 bits at the
  // value 8191.
  DecodedPicture grey = {.width = 2048, .height = 1040};
  grey.planes.assign(grey.width * grey.height * 3 / 2, 128);
  EncodeJob job({grey, grey}, "IP");
  job.params.num_non_ref_frames = 0;
  job.params.intra16x16Only = true;
  job.params.interDecision = InterDecision::kFastRd;
  job.beforePicture = [](int coded, CompCore& core, CompFrameRequest& request) {
    // Split evenly, 130 slices have 64 macroblocks each and the last starts at 8256. The P picture
    // stays in one slice, so that a single skip run can span all 8320 macroblocks.
    request.slices = coded == 0 ? 130 : 1;
    core.sliceFeedback.skipped.count = coded;
  };
  EXPECT_EQ(ExpectRoundTrip(job).pictures[1].meta.skippedShare, 1);
}

// frame_num wraps after 32 references and the order count after 64 pictures; the second IDR
// picture starts both anew.
TEST(Encoder, CountersWrapAndRestart) {
  std::string types = "I";
  for (int group = 0; group < 35; ++group) types += "BP";
  types += "IBBPBiP";
  EncodeJob job(MakeClip(Scene::kObjects, 32, 16, static_cast<int>(types.size())), types);
  job.params.mvr = 2;
  // Temporal direct prediction scales vectors by distances in order count, so a wrong wrap would
  // show in the decoded picture.
  job.params.direct_spatial_mv_pred_flag = false;
  // 16 is the most reference frames that H.264 allows, so the lists then reach back across the
  // wrap.
  for (const int references : {1, 16}) {
    job.params.numberOfActiveRefIdx = references;
    ExpectRoundTrip(job);
  }
}

}  // namespace
}  // namespace jvt::test
