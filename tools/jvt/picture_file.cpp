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

// The luma goes out in bands of about this many bytes, small enough to stay in the cache on their
// way to the file. The chroma planes follow the whole of the luma, so they are gathered in full.
constexpr size_t kBandBytes = 64 << 10;

void PictureFile::Write(const PackedPicture& picture) {
  const lumivex::Rect& crop = picture.crop;
  const int width = crop.right - crop.left;
  const int height = crop.bottom - crop.top;
  if (!file_) file_.emplace(path_);

  const std::string heading = Heading(width, height, picture.rate);
  const int band_rows = std::max(2, static_cast<int>(kBandBytes / width) & ~1);
  const size_t band_bytes = static_cast<size_t>(band_rows) * width;
  const ptrdiff_t chroma_row_bytes = width / 2;
  const size_t chroma_bytes = static_cast<size_t>(chroma_row_bytes) * (height / 2);
  const std::span<uint8_t> room = room_.Take(heading.size() + band_bytes + 2 * chroma_bytes);
  uint8_t* const band = std::copy(heading.begin(), heading.end(), room.data());
  uint8_t* const cb = band + band_bytes;
  uint8_t* const cr = cb + chroma_bytes;

  const uint8_t* packed = picture.pixels + crop.top * picture.rowBytes + 2 * crop.left;
  uint8_t* unwritten = room.data();  // The heading goes out with the first band.
  for (int y = 0; y < height; y += band_rows) {
    const int rows = std::min(band_rows, height - y);
    const ptrdiff_t chroma_offset = y / 2 * chroma_row_bytes;
    UnpackRows(packed + y * picture.rowBytes, picture.rowBytes, width, rows, band,
               cb + chroma_offset, cr + chroma_offset);
    file_->Write({unwritten, band + static_cast<size_t>(rows) * width});
    unwritten = band;
  }
  file_->Write({unwritten, band});  // The heading, if there were no rows.
  file_->Write({cb, 2 * chroma_bytes});
}

void PictureFile::Close() {
  if (file_) file_->Close();
}

}  // namespace jvt::tool
