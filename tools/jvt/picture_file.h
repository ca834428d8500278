// A file of planar 4:2:0 pictures: bare, or YUV4MPEG2 if its name ends in ".y4m".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/output_file.h"
#include "jvt/frame_rate.h"
#include "jvt/picture_room.h"
#include "lumivex/types.h"

namespace jvt::tool {

// A '2vuy' picture and the part of it to show.
struct PackedPicture {
  const uint8_t* pixels;
  ptrdiff_t rowBytes;
  lumivex::Rect crop;
  FrameRate rate;
};

// The file is made with the first picture, so input that is refused leaves an old one as it is.
// Every failure throws Failure.
class PictureFile {
 public:
  explicit PictureFile(std::string path);

  void Write(const PackedPicture& picture);
  void Close();

 private:
  // What goes before this picture's planes.
  std::string Heading(int width, int height, const FrameRate& rate);

  std::string path_;
  std::optional<OutputFile> file_;
  int y4m_width_ = 0;  // As the file's header has them; 0 until it is written.
  int y4m_height_ = 0;
  PictureRoom room_;
};

}  // namespace jvt::tool
