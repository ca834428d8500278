// jvt: a client of the host that runs files through the codec plug-in.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>

#include "common/command.h"
#include "jvt/decode.h"
#include "jvt/plug_in.h"

namespace jvt::tool {
namespace {

// Answers what is wrong with the name, as CLI11 has it.
std::string CheckPictureFileName(const std::string& path) {
  std::error_code absent;
  const bool is_device_or_pipe = std::filesystem::is_other(path, absent);
  if (path.ends_with(".y4m") || path.ends_with(".yuv") || is_device_or_pipe) return "";
  return "the name must end in .y4m or .yuv";
}

CLI::App* AddDecodeCommand(CLI::App& app, DecodeOptions& options) {
  CLI::App* command = app.add_subcommand("decode", "Decode an H.264 stream to planar 4:2:0");
  command->add_option("IN", options.input, "H.264 Annex B stream")->required();
  command->add_option("OUT", options.output, "A .y4m or .yuv file; a device or pipe counts as .yuv")
      ->required()
      ->check(CheckPictureFileName);
  return command;
}

int Run(int argc, char** argv) {
  CLI::App app("Runs video files through the jvt H.264 plug-in.", "jvt");
  app.require_subcommand(1)->fallthrough();
  bool verbose = false;
  app.add_flag("-v,--verbose", verbose, "Show the plug-in's diagnostics");
  DecodeOptions decode_options;
  const CLI::App* decode = AddDecodeCommand(app, decode_options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : kExitUsage;
  }

  RouteDiagnostics(verbose);
  LoadPlugIn();
  if (decode->parsed()) Decode(decode_options);
  return 0;
}

}  // namespace
}  // namespace jvt::tool

int main(int argc, char** argv) {
  return jvt::tool::RunTool("jvt", [&] { return jvt::tool::Run(argc, argv); });
}
