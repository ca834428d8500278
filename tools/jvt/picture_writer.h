// Unpacks and writes pictures; large ones on a thread of its own, while the next ones are decoded.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "jvt/picture_file.h"
#include "jvt/picture_room.h"

namespace jvt::tool {

// Acquire, Submit and Finish throw what the file has thrown.
class PictureWriter {
 public:
  explicit PictureWriter(std::string path);
  ~PictureWriter();

  // A buffer to draw into, 16-byte aligned. It is the same one until Submit.
  uint8_t* Acquire(size_t size);
  // `picture` lies in the acquired buffer.
  void Submit(const PackedPicture& picture);
  // Waits for the last picture and closes the file.
  void Finish();

 private:
  struct Slot {
    PictureRoom room;
    PackedPicture picture;
  };

  bool WorthAThread(const PackedPicture& picture) const;
  void WriteSubmitted();
  void Stop();

  const int processor_count_;
  PictureFile file_;
  // A ring. Pictures fall due in bursts, of which this takes the usual ones without a wait.
  std::array<Slot, 3> slots_;

  std::mutex mutex_;  // Guards the four below.
  size_t submitted_ = 0;
  size_t written_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::condition_variable changed_;

  std::thread thread_;
};

}  // namespace jvt::tool
