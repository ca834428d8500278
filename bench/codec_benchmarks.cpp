/*
 * Times whole encodes and decodes of one short clip that is made once and then shared.
 * Registration only pairs a name and a setting with a timing function; the clip and the streams
 * are made when a chosen benchmark first needs them. The decoder plays streams that the encoder
 * under test made, so a failing encoder stops the decoder's runs too. The timing functions prepare
 * their input ahead of the loop and leave with an error at the first failure.
 */
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "common/annex_b.h"
#include "decoder/decoder_library.h"
#include "platform/aligned_memory.h"
#include "platform/processor.h"
#include "support/clips.h"
#include "support/encoded_stream.h"

namespace jvt::bench {
namespace {

constexpr int kWidth = 1280, kHeight = 720, kPictures = 10;
// Appended straight to a setting's own options, hence the space in front.
constexpr char kRate[] = " -20 3000000 -21 30";

struct Setting {
  const char* name;
  const char* options;  // As tamsel takes them.
};

constexpr Setting kPresets[] = {
    {"conference", "-101 i"}, {"single", "-74 -101 s"}, {"multi", "-74 -101 m"}};
constexpr Setting kStreams[] = {{"cavlc", "-74 -101 s"}, {"cabac", "-74 -101 s -37 1"}};

const test::Clip& SourceClip() {
  static const test::Clip clip = test::MakeClip(test::Scene::kObjects, kWidth, kHeight, kPictures);
  return clip;
}

test::EncodedStream Encode(const Setting& setting, int thread_count) {
  compParams params = test::ParseOptions(setting.options + std::string(kRate), kWidth, kHeight);
  params.numberOfThreads = thread_count;
  return test::EncodeClip(params, SourceClip());
}

// Made when it is first asked for. Empty if the encoder fails.
const std::vector<Sample>& StreamOf(const Setting& setting) {
  static std::map<std::string, std::vector<Sample>> streams;
  // The entry goes in before the encode, so a failure leaves an empty vector that later calls get
  // without another try.
  const auto [entry, is_new] = streams.try_emplace(setting.name);
  if (is_new) entry->second = test::SplitIntoSamples(Encode(setting, 0).AnnexB());
  return entry->second;
}

// Pushes every sample and draws every picture. Returns whether all of them came out whole.
bool Play(InstanceDeco& decoder, const std::vector<Sample>& samples, OutputPictureDesc& screen) {
  int drawn = 0;
  for (const Sample& sample : samples) {
    std::vector<uint8_t> bytes = FrameSample(sample.units, NalFraming::kLength4);
    if (Failed(JVTLibDecoPushSample(decoder, sample.id, NalFraming::kLength4, bytes))) return false;
    for (const DuePicture& due : sample.due) {
      drawn += JVTLibDecoGetPicture(decoder, due.sampleId, false, &screen, nullptr);
    }
  }
  return drawn == kPictures && !DamageSoFar(decoder).Any();
}

int ThreadCount(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void ReportPictureRate(benchmark::State& state) {
  // The pictures of one pass times the passes, over wall time because of UseRealTime: 50 passes in
  // 2 seconds give 10 * 50 / 2 = 250 a second.
  state.counters["pictures"] = {kPictures, benchmark::Counter::kIsIterationInvariantRate};
}

// From a new encoder to the last picture of the last pass.
void TimeEncoder(benchmark::State& state, const Setting& preset) {
  // Makes the clip now; otherwise the first pass would be timed with it.
  SourceClip();
  for (auto _ : state) {
    if (Failed(Encode(preset, ThreadCount(state)).result)) return state.SkipWithError("no stream");
  }
  ReportPictureRate(state);
}

// One decoder plays the stream over and over, as it would a long one.
void TimeDecoder(benchmark::State& state, const Setting& stream) {
  const std::vector<Sample>& samples = StreamOf(stream);
  InstanceDecoPtr decoder;
  // The order matters: the first sample is looked at only if there is one, and its parameter sets
  // only if it carries them.
  if (samples.empty() || !samples[0].setup ||
      Failed(JVTLibDecoOpen(Unescaped(samples[0].setup->sps), Unescaped(samples[0].setup->pps),
                            ThreadCount(state), 0, decoder))) {
    return state.SkipWithError("no decoder");
  }
  // Two bytes a pixel, 1843200 in all. Every picture is drawn over the one before.
  const AlignedArray<uint8_t> pixels = AllocSamples(size_t{2} * kWidth * kHeight);
  OutputPictureDesc screen = {.base = pixels.get(), .rowBytes = 2 * kWidth};
  for (auto _ : state) {
    if (!Play(*decoder, samples, screen)) return state.SkipWithError("pictures are damaged");
  }
  ReportPictureRate(state);
}

void Register(const std::string& family, const Setting& setting,
              void (*time)(benchmark::State&, const Setting&)) {
  auto& runs = *benchmark::RegisterBenchmark((family + setting.name).c_str(), time, setting);
  runs.Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  runs.ArgName("threads")->Arg(1);
  // With one processor this would only repeat the run above.
  if (GetProcessorCount() > 1) runs.Arg(GetProcessorCount());
}

}  // namespace

void RegisterCodecBenchmarks() {
  for (const Setting& stream : kStreams) Register("Decode/", stream, TimeDecoder);
  for (const Setting& preset : kPresets) Register("Encode/", preset, TimeEncoder);
}

}  // namespace jvt::bench
