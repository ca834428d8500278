// tamsel: the encoder library on the command line. Planar 4:2:0 in, Annex B out.
//
// It exits with 0 on success, 1 if encoding fails, the input holds no whole frame or is cut short,
// and 2 for options that do not parse.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/command.h"
#include "common/output_file.h"
#include "common/pack.h"
#include "control/encoder_limits.h"
#include "control/options/option_parser.h"
#include "tamsel/sequence_encoder.h"
#include "tamsel/yuv_reader.h"

namespace jvt::tool {
namespace {

void Check(Result result, const char* what_failed) {
  if (result == Result::kOutOfMemory) throw std::bad_alloc();
  if (!Failed(result)) return;
  throw Failure(what_failed + (" (" + std::to_string(static_cast<int>(result)) + ")"));
}

// The file is made with the first picture, so a job that is refused leaves an old one as it is.
class EncodeJob {
 public:
  EncodeJob(const compParams& params, YuvReader& input)
      : params_(params),
        input_(input),
        encoder_([this](const CodedPicture& picture) { Write(picture); }) {}

  void Run() {
    const auto start = std::chrono::steady_clock::now();
    Check(encoder_.Open(params_), "the encoder refuses these settings");
    RunPass();
    input_.RequireAFrame();  // Else the output would hold parameter sets alone.
    while (!encoder_.Finished()) {
      input_.Rewind();
      RunPass();
    }
    Output().Close();
    if (params_.showTiming) PrintTiming(std::chrono::steady_clock::now() - start);
  }

 private:
  void RunPass() {
    Check(encoder_.BeginPass(), "cannot begin a pass");
    const uint32_t limit = params_.numberOfFramesToEncode;
    for (uint32_t count = 0; limit == 0 || count < limit; ++count) {
      const std::span<const uint8_t> frame = input_.Next();
      if (frame.empty()) break;
      Check(encoder_.Encode(frame, encoder_.UsualRate()), "cannot encode a frame");
    }
    Check(encoder_.EndPass(), "cannot finish the pass");
  }

  OutputFile& Output() {
    if (!output_) {
      std::vector<uint8_t> parameter_sets;
      Check(encoder_.GetParameterSets(parameter_sets), "cannot make the parameter sets");
      output_.emplace(params_.outputFileName).Write(parameter_sets);
    }
    return *output_;
  }

  void Write(const CodedPicture& picture) {
    Output().Write(picture.bytes);
    ++frames_;
  }

  void PrintTiming(std::chrono::duration<double> took) const {
    std::printf("%u frames in %.3f s: %.1f frames/s\n", frames_, took.count(),
                frames_ / took.count());
  }

  const compParams& params_;
  YuvReader& input_;
  SequenceEncoder encoder_;
  std::optional<OutputFile> output_;
  uint32_t frames_ = 0;
};

// The passes need the length of the sequence before they start.
void SettleFrameCount(const YuvReader& input, compParams& params) {
  const uint32_t asked = params.numberOfFramesToEncode, held = input.CountFrames();
  params.numberOfFramesToEncode = asked == 0 ? held : std::min(asked, held);
  // A preset has copied the length that it knew into the rate-control window.
  if (params.numFrmsToCode == static_cast<int>(asked)) {
    params.numFrmsToCode = static_cast<int>(params.numberOfFramesToEncode);
  }
}

int Run(const std::vector<std::string>& arguments) {
  compParams params = JVTLibCompDefaultParams();
  if (Failed(ParseEncoderOptions(ParserMode::kTool, arguments, params))) return kExitUsage;
  params.outputDataFormat = NalFraming::kStartCodes;
  Check(CheckEncoderLimits(params), "the encoder refuses these settings");

  RequireDistinctFiles(params.inputFileName, params.outputFileName);
  YuvReader input(params.inputFileName, PlanarBytes(params.width, params.height));
  const uint32_t frames_asked = params.numberOfFramesToEncode;
  if (IsMultiPassRequested(params)) SettleFrameCount(input, params);
  EncodeJob(params, input).Run();
  input.RequireComplete(frames_asked);
  return 0;
}

}  // namespace
}  // namespace jvt::tool

int main(int argc, char** argv) {
  return jvt::tool::RunTool("tamsel", [&] { return jvt::tool::Run({argv, argv + argc}); });
}
