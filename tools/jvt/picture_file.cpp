#include "jvt/picture_file.h"

#include <algorithm>
#include <utility>

#include "common/failure.h"
#include "jvt/unpack.h"

namespace jvt::tool {

PictureFile::PictureFile(std::string path) : path_(std::move(path)) {}

std::string PictureFile::Heading(int width, int height, const FrameRate& rate) {
  using std::to_string;
  if (!path_.ends_with(".y4m")) return "";
  if (y4m_width_ == 0) {
    y4m_width_ = width;
    y4m_height_ = height;
    return "YUV4MPEG2 W" + to_string(width) + " H" + to_string(height) + " F" +
           to_string(rate.frames) + ":" + to_string(rate.seconds) + " Ip C420mpeg2\nFRAME\n";
  }
  if (width != y4m_width_ || height != y4m_height_) {
    throw Failure("the picture size changes, which a .y4m file cannot hold; write a .yuv file");
  }
  return "FRAME\n";
}

void PictureFile::Write(const PackedPicture& picture) {
  const lumivex::Rect& crop = picture.crop;
  const int width = crop.right - crop.left;
  const int height = crop.bottom - crop.top;
  if (!file_) file_.emplace(path_);

  const std::string heading = Heading(width, height, picture.rate);
  const std::span<uint8_t> bytes =
      room_.Take(heading.size() + static_cast<size_t>(width) * height * 3 / 2);
  uint8_t* planes = std::copy(heading.begin(), heading.end(), bytes.data());
  UnpackToPlanar(picture.pixels + crop.top * picture.rowBytes + 2 * crop.left, picture.rowBytes,
                 width, height, planes);
  file_->Write(bytes);
}

void PictureFile::Close() {
  if (file_) file_->Close();
}

}  // namespace jvt::tool
