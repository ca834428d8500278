// Any file as the input of `jvt decode` and of `jvt encode`: each does its work or throws Failure.
// Where the pictures would take long, the file is only read. Unless the file is a clip already, its
// bytes are also read as the frames of one.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/sample_stream.h"
#include "hosted_run.h"
#include "jvt/decode.h"
#include "jvt/encode.h"
#include "jvt/y4m_reader.h"
#include "require.h"
#include "stream_input.h"

namespace jvt::test {
namespace {

constexpr int kMostEncodedFrames = 8;
constexpr size_t kMostFrameBytes = 1 << 20;

// Answers the path of a file in memory, the same each time.
std::string WriteInputFile(std::span<const uint8_t> bytes) {
  static const int file = memfd_create("input", 0);
  Require(ftruncate(file, 0) == 0 &&
              std::cmp_equal(pwrite(file, bytes.data(), bytes.size(), 0), bytes.size()),
          "the input file cannot be written");
  return "/proc/self/fd/" + std::to_string(file);
}

// Answers whether `work` came to its end.
template <typename Work>
bool Succeeds(const Work& work) {
  try {
    work();
    return true;
  } catch (const tool::Failure& failure) {
    const std::string text = failure.what();
    Require(std::ranges::all_of(text, [](char c) { return c >= ' ' && c <= '~'; }),
            "a message is not one printable line");
    return false;
  }
}

// Every picture becomes due once, and before the next decoder is opened.
int64_t CountMacroblocks(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  SampleStream samples(input);
  int64_t macroblocks = 0, picture_mbs = 0, waiting = 0;
  while (const std::optional<Sample> sample = samples.Next()) {
    Require(!sample->setup || waiting == 0, "pictures are left in a decoder");
    if (sample->picture) picture_mbs = sample->picture->sps.PicSizeInMbs();
    macroblocks += picture_mbs;
    waiting += sample->picture.has_value() - std::ssize(sample->due);
  }
  Require(waiting == 0, "pictures are left at the end");
  return macroblocks;
}

void ReadAsStream(const std::string& path) {
  if (CountMacroblocks(path) > kMaxPictureMbs) return;
  Succeeds([&] { tool::Decode({path, "/dev/null"}); });
}

// Skipping, reading and encoding agree on whether the clip is sound.
void ReadAsClip(const std::string& path, tool::EncodeUsage usage) {
  std::optional<tool::Y4mReader> clip;
  if (!Succeeds([&] { clip.emplace(path); })) return;
  int skipped = 0, read = 0;
  const bool sound = Succeeds([&] {
    while (clip->SkipFrame()) ++skipped;
  });
  if (clip->format().FrameBytes() > kMostFrameBytes) return;

  std::vector<uint8_t> planes(clip->format().FrameBytes());
  const bool readable = Succeeds([&] {
    for (clip->Rewind(); clip->ReadFrame(planes);) ++read;
  });
  Require(readable == sound && read == skipped, "reading and skipping disagree");
  if (read > kMostEncodedFrames) return;
  const bool encoded =
      Succeeds([&] { tool::Encode({.input = path, .output = "/dev/null", .usage = usage}); });
  Require(encoded == (sound && read > 0), "reading and encoding disagree");
}

// Where it forks, the fuzzer seldom picks the few small clips among its seeds, so that without this
// it would read and encode frames far less often than it decodes streams.
std::vector<uint8_t> AsClip(std::span<const uint8_t> bytes, Script& script) {
  const struct {
    int width, height;
    std::string_view header;
  } formats[] = {{16, 16, "YUV4MPEG2 W16 H16 F25:1\n"},
                 {18, 2, "YUV4MPEG2 W18 H2 F25:1\n"},
                 {4, 2, "YUV4MPEG2 W4 H2 F30000:1001 Ip A1:1 C420jpeg XA=B\n"}};
  const auto& format = formats[script.Draw(static_cast<int>(std::size(formats)))];
  const size_t frame_bytes = size_t{3} * format.width * format.height / 2;
  std::vector<uint8_t> clip(format.header.begin(), format.header.end());
  for (size_t at = 0; at < bytes.size(); at += frame_bytes) {
    constexpr std::string_view kFrame = "FRAME\n";
    clip.insert(clip.end(), kFrame.begin(), kFrame.end());
    clip.insert(clip.end(), bytes.begin() + at,
                bytes.begin() + std::min(at + frame_bytes, bytes.size()));
  }
  return clip;
}

}  // namespace
}  // namespace jvt::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace jvt::test;
  using enum jvt::tool::EncodeUsage;
  std::cerr.setstate(std::ios::failbit);  // Keeps the encoder's figures out of the fuzzer's report.
  const HostedRun run(1);
  const std::string path = WriteInputFile({data, size});
  Script script(data, size);
  const auto usage = script.From({kSingle, kMulti, kConference, kBroadcast, kCapture});
  ReadAsStream(path);
  ReadAsClip(path, usage);
  constexpr std::string_view kSignature = "YUV4MPEG2";
  if (size < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), data)) {
    ReadAsClip(WriteInputFile(AsClip({data, size}, script)), usage);
  }
  return 0;
}
