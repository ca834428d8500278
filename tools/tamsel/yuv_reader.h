// A file or pipe of bare planar 4:2:0 frames. Every failure throws Failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace jvt::tool {

class YuvReader {
 public:
  YuvReader(std::string path, size_t frame_bytes);

  // The whole frames that it holds. This and Rewind need a regular file.
  uint32_t CountFrames() const;
  void Rewind();

  // Empty where no whole frame is left. The view holds until the next call.
  std::span<const uint8_t> Next();

  // Throws if no whole frame has been read since the start or the last Rewind.
  void RequireAFrame() const;

  // Throws if the input had fewer than `frames`, or, where that is 0, if it ends within a frame.
  // Call it once no more frames are wanted.
  void RequireComplete(uint32_t frames);

 private:
  std::string path_;
  size_t frame_bytes_;
  std::ifstream file_;
  std::vector<uint8_t> frame_;
  uint32_t frames_read_ = 0;
  bool ends_within_frame_ = false;
};

}  // namespace jvt::tool
