// jvt: a client of the host that runs files through the codec plug-in.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "common/command.h"
#include "component/compressor/client_interface.h"
#include "jvt/decode.h"
#include "jvt/encode.h"
#include "jvt/plug_in.h"

namespace jvt::tool {
namespace {

// Answers what is wrong with the name, as CLI11 has it.
std::string CheckPictureFileName(const std::string& path) {
  // With an error code, `is_other` doesn't throw for a path that is missing or can't be examined.
  // It answers false, so a new file is judged by its ending alone.
  std::error_code absent;
  const bool is_device_or_pipe = std::filesystem::is_other(path, absent);
  if (path.ends_with(".y4m") || path.ends_with(".yuv") || is_device_or_pipe) return "";
  return "the name must end in .y4m or .yuv";
}

// CLI11's ranges let NaN through, since no comparison with it fails.
std::string CheckIsNumber(const std::string& text) {
  // Text with no number in it, such as "abc", makes `strtod` answer 0 and passes here; the range
  // check that follows converts the text itself and turns it down.
  return std::isnan(std::strtod(text.c_str(), nullptr)) ? "not a number" : "";
}

// CLI11 keeps references to the fields of `options` and fills them in while parsing, so `options`
// must outlive the parse.
CLI::App* AddDecodeCommand(CLI::App& app, DecodeOptions& options) {
  CLI::App* command = app.add_subcommand("decode", "Decode an H.264 stream to planar 4:2:0");
  command->add_option("IN", options.input, "H.264 Annex B stream")->required();
  command->add_option("OUT", options.output, "A .y4m or .yuv file; a device or pipe counts as .yuv")
      ->required()
      ->check(CheckPictureFileName);
  return command;
}

CLI::App* AddEncodeCommand(CLI::App& app, EncodeOptions& options) {
  // Static because the callback below runs during the parse, when this function has long returned.
  static const std::map<std::string, EncodeUsage> kUsages = {
      {"single", EncodeUsage::kSingle},
      {"multi", EncodeUsage::kMulti},
      {"conference", EncodeUsage::kConference},
      {"broadcast", EncodeUsage::kBroadcast},
      {"capture", EncodeUsage::kCapture}};
  // Starting at 1 keeps a typed 0 from passing for "not given".
  const CLI::Range bit_rate(1, kMaxBitRate);

  CLI::App* command = app.add_subcommand("encode", "Encode a YUV4MPEG2 clip to an H.264 stream");
  command->add_option("IN", options.input, "YUV4MPEG2, 8-bit 4:2:0; - is standard input")
      ->required();
  command->add_option("OUT", options.output, "H.264 Annex B stream")->required();
  // CLI11 checks a value before it calls back, so `at` meets only names that the map holds.
  command
      ->add_option_function<std::string>(
          "--usage", [&options](const std::string& name) { options.usage = kUsages.at(name); },
          "What the stream is for (default: single)")
      ->check(CLI::IsMember(kUsages));
  command->add_option("--bitrate", options.bitRate, "Average bits per second; not for capture")
      ->check(bit_rate);
  command->add_option("--quality", options.quality, "Holds where there is no bit rate")
      ->check(CLI::Range(0, kMaxQuality))
      ->capture_default_str();
  command->add_option("--keyint", options.keyInterval, "Frames from one key frame to the next")
      ->check(CLI::Range(1, INT32_MAX));
  // An explicit 0 turns frame reordering off, while leaving the option out sets nothing, which is
  // why the field is optional.
  command->add_option("--bframes", options.bFrames, "B pictures in a row; not for conference")
      ->check(CLI::Range(0, kMaxNonReferenceFrames));
  CLI::Option* peak = command
                          ->add_option("--peak", options.peakRate,
                                       "Bits per second of the channel; for multi with a bit rate")
                          ->check(bit_rate);
  CLI::Option* buffer =
      command->add_option("--buffer", options.bufferSeconds, "Seconds that the player buffers")
          ->check(CheckIsNumber)
          ->check(CLI::Range(0.001, 3600.0));
  // Each needs the other, since `ControlsBuffer` and `UnusedOptions` look at the peak alone and
  // take the buffer's length as given.
  peak->needs(buffer);
  buffer->needs(peak);
  return command;
}

int Run(int argc, char** argv) {
  CLI::App app("Runs video files through the jvt H.264 plug-in.", "jvt");
  // Exactly one command must be named. Fallthrough hands options that a command doesn't know to
  // `app`, so `jvt encode -v` works too.
  app.require_subcommand(1)->fallthrough();
  bool verbose = false;
  app.add_flag("-v,--verbose", verbose, "Show the plug-in's diagnostics");
  DecodeOptions decode_options;
  const CLI::App* decode = AddDecodeCommand(app, decode_options);
  EncodeOptions encode_options;
  const CLI::App* encode = AddEncodeCommand(app, encode_options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // `exit` prints the help or the error. It gives 0 for `--help`, and its various other codes
    // become the one for wrong usage.
    return app.exit(error) == 0 ? 0 : kExitUsage;
  }

  // Before loading, so that whatever the plug-in prints while it is loaded already goes to the
  // chosen place.
  RouteDiagnostics(verbose);
  LoadPlugIn();
  if (decode->parsed()) Decode(decode_options);
  if (encode->parsed()) Encode(encode_options);
  return 0;
}

}  // namespace
}  // namespace jvt::tool

int main(int argc, char** argv) {
  return jvt::tool::RunTool("jvt", [&] { return jvt::tool::Run(argc, argv); });
}
