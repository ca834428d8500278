// Reads a YUV4MPEG2 clip of 8-bit 4:2:0 frames. Every failure throws Failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "jvt/frame_rate.h"

namespace jvt::tool {

struct ClipFormat {
  int width = 0;  // Even, and at most INT16_MAX.
  int height = 0;
  FrameRate rate;  // Both terms fit an int32_t.

  size_t LumaBytes() const { return static_cast<size_t>(width) * height; }
  size_t FrameBytes() const { return LumaBytes() * 3 / 2; }
};

class Y4mReader {
 public:
  static constexpr std::string_view kStandardInput = "-";

  // Reads the header.
  explicit Y4mReader(const std::string& path);

  const std::string& name() const { return name_; }
  const ClipFormat& format() const { return format_; }
  // Standard input and pipes are read once.
  bool CanRewind() const { return file_size_.has_value(); }
  // Exact, unless the frames' headers carry parameters. 0 if the clip cannot be rewound.
  uint64_t EstimatedFrameCount() const;

  // Each answers false at the end of the clip. `planes` takes FrameBytes().
  bool ReadFrame(std::span<uint8_t> planes);
  // These two need CanRewind().
  bool SkipFrame();
  void Rewind();

 private:
  struct CloseFile {
    void operator()(FILE* file) const { std::fclose(file); }
  };

  void ReadHeader();
  void TakeParameter(char tag, std::string_view value);
  bool ReadFrameHeader();
  // Reads up to the end of a line and drops that. False if the file ends first, or the line is
  // longer than any header.
  bool ReadLine(std::string& line);
  Failure Refusal(const std::string& reason) const;
  Failure CutShort() const;

  std::string name_;
  std::unique_ptr<FILE, CloseFile> owned_;
  FILE* file_ = stdin;
  std::optional<off_t> file_size_;
  off_t first_frame_ = 0;
  uint64_t frame_number_ = 0;  // Of the frame last begun, from 1.
  ClipFormat format_;
};

}  // namespace jvt::tool
