/*
 * Reads fixed-size frames from a file or pipe into one reused buffer. Next counts whole frames and
 * notes a partial one, and the Require checks judge the input by those records.
 */
#include "tamsel/yuv_reader.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/failure.h"

namespace jvt::tool {

YuvReader::YuvReader(std::string path, size_t frame_bytes)
    : path_(std::move(path)), frame_bytes_(frame_bytes), file_(path_, std::ios::binary) {
  if (!file_) throw SystemFailure("open", path_);
}

uint32_t YuvReader::CountFrames() const {
  if (!std::filesystem::is_regular_file(path_)) {
    throw Failure("multi-pass encoding reads " + path_ + " several times, so it must be a file");
  }
  // The division drops a partial last frame: 1000 bytes at 384 a frame count as 2.
  return static_cast<uint32_t>(
      std::min<uintmax_t>(std::filesystem::file_size(path_) / frame_bytes_, UINT32_MAX));
}

void YuvReader::Rewind() {
  // A read that met the end leaves the stream failed, and seekg does nothing until that is
  // cleared.
  file_.clear();
  if (!file_.seekg(0)) throw SystemFailure("read", path_);
  frames_read_ = 0;
}

std::span<const uint8_t> YuvReader::Next() {
  frame_.resize(frame_bytes_);
  if (file_.read(reinterpret_cast<char*>(frame_.data()), std::ssize(frame_))) {
    ++frames_read_;
    return frame_;
  }
  if (file_.bad()) throw SystemFailure("read", path_);
  // The flag is never unset, so a further call at the end, which reads 0 bytes, keeps the finding.
  ends_within_frame_ |= file_.gcount() > 0;
  return {};
}

void YuvReader::RequireAFrame() const {
  if (frames_read_ == 0) throw Failure(path_ + " holds no whole frame");
}

void YuvReader::RequireComplete(uint32_t frames) {
  if (frames_read_ < frames) {
    throw Failure(path_ + " holds only " + std::to_string(frames_read_) + " of the " +
                  std::to_string(frames) + " frames asked for");
  }
  if (frames == 0 && Next().empty() && ends_within_frame_) {
    throw Failure(path_ + " ends within frame " + std::to_string(frames_read_ + 1));
  }
}

}  // namespace jvt::tool
