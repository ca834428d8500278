// Whatever the option parser accepts must give a clear error at opening, or a stream that decodes
// to the pictures that were coded.
//
// The input is an option string; the size is put before it. Its length picks the size, the clip,
// the framing and what the caller does between frames, which leaves every byte to the options.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/options/option_table.h"
#include "support/encoded_stream.h"

namespace jvt::test {
namespace {

// More passes, threads or frames in the window take longer and show nothing new; so does a search
// range wider than these small pictures, whose edge repeats outside.
constexpr int kMostPasses = 4;
constexpr int kMostThreads = 2;
constexpr int kMostSearchRange = 64;

class Choices {
 public:
  explicit Choices(uint64_t entropy) : entropy_(entropy) {}

  int Draw(int count) {
    return static_cast<int>(std::exchange(entropy_, entropy_ / count) % count);
  }

  template <typename T>
  T From(std::initializer_list<T> values) {
    return values.begin()[Draw(static_cast<int>(values.size()))];
  }

 private:
  uint64_t entropy_;
};

// Moving ramps, with a cut after the fourth frame and as much noise as `noise_mask` lets through.
std::vector<DecodedPicture> MakeFrames(int width, int height, int count, uint32_t noise_mask) {
  std::vector<DecodedPicture> frames(count, {.width = width, .height = height});
  uint32_t random = 1;
  for (int time = 0; time < count; ++time) {
    for (int i = 0; i < width * height * 3 / 2; ++i) {
      const int x = i % width + 3 * time, y = i / width + x / 8 % 2 * time;
      random = random * 1664525 + 1013904223;
      const int ramp = time < 4 ? x * y / 4 : 5 * (x ^ y);
      frames[time].planes.push_back(static_cast<uint8_t>(ramp ^ (random >> 24 & noise_mask)));
    }
  }
  return frames;
}

std::optional<compParams> Parse(const std::string& options, int width, int height, int frames) {
  try {
    return ParseOptions(options, width, height, frames);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

bool Opens(compParams params) {
  CompHandle encoder;
  return !Failed(JVTLibCompOpen(0, params, encoder));
}

void EncodeAndDecode(const std::string& options, Choices choices) {
  const int width = choices.From({16, 32, 48, 34}), height = choices.From({16, 32, 32, 2});
  const int frames = choices.From({1, 2, 3, 5, 7, 9});
  std::optional<compParams> params = Parse(options, width, height, frames);
  if (!params) return;
  params->passes = std::min(params->passes, kMostPasses);
  params->numberOfThreads = std::clamp(params->numberOfThreads, 1, kMostThreads);
  params->mvr = std::min(params->mvr, kMostSearchRange);
  params->mvrRefine = std::min(params->mvrRefine, kMostSearchRange);
  params->profileBits =
      choices.From({kProfileMain, kProfileMain, kProfileBaseline, kProfileExtended});
  params->outputDataFormat = choices.From({NalFraming::kStartCodes, NalFraming::kTaggedSlices,
                                           NalFraming::kLength2, NalFraming::kLength4});

  const std::vector<DecodedPicture> clip =
      MakeFrames(width, height, frames, choices.From({0, 0, 7, 255}));
  const int key_frame = choices.Draw(16);
  const auto force = [=](int frame, rateParams& rate) { rate.forceKeyFrame = frame == key_frame; };
  const EncodedStream stream = EncodeClip(*params, clip, {force, {choices.Draw(16)}});
  if (Failed(stream.result) && !Opens(*params)) return;
  if (params->precompOnly) return;  // It codes nothing.
  if (const std::string fault = FindRoundTripFault(stream, clip); !fault.empty()) {
    std::fprintf(stderr, "%dx%d, %d frames: %s\n", width, height, frames, fault.c_str());
    std::abort();
  }
}

// Small numbers choose modes; the others lie at the ends of some range.
std::string RandomValue(std::mt19937& random) {
  constexpr const char* kValues[] = {
      "-1",  "-7",   "12",  "15",  "16",   "17",    "51",    "52",     "127",        "0.01",
      "0.2", "1e30", "nan", "inf", "1000", "32767", "20000", "300000", "2147483647", "4294967295"};
  return random() % 3 != 0 ? std::to_string(random() % 6) : kValues[random() % std::size(kValues)];
}

// With as many values as its synopsis shows.
std::string RandomOption(std::mt19937& random) {
  if (random() % 8 == 0) return std::string(" -101 ") + "ibcsm"[random() % 5];
  const Option& option = AllOptions()[random() % AllOptions().size()];
  std::string text = std::string(" ") + option.key;
  const std::string_view synopsis = option.synopsis;
  for (auto values = std::ranges::count(synopsis, ' '); values > 0; --values) {
    text += " " + RandomValue(random);
  }
  return text;
}

}  // namespace
}  // namespace jvt::test

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// Random bytes seldom make an option, so most mutations add a whole one.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned seed) {
  std::mt19937 random(seed);
  const std::string option = jvt::test::RandomOption(random);
  if (random() % 4 == 0 || size + option.size() > max_size) {
    return LLVMFuzzerMutate(data, size, max_size);
  }
  std::ranges::copy(option, data + size);
  return size + option.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Spread, so that neighbouring lengths differ in every choice.
  jvt::test::EncodeAndDecode({data, data + size},
                             jvt::test::Choices(size * 0x9E3779B97F4A7C15 >> 16));
  return 0;
}
