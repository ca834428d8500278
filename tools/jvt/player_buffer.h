// The player's buffer, which `--peak` and `--buffer` describe, fed with the pictures of a stream
// through the encoder's own model of it (H.264 Annex C), to tell which pictures come too late.
#pragma once

#include <cstdint>
#include <string>

#include "control/multipass/cpb.h"
#include "jvt/frame_rate.h"

namespace jvt::tool {

class PlayerBuffer {
 public:
  // A channel of `peak_rate` bits per second (> 0) that fills a buffer of `seconds` of it (> 0) and
  // pauses while the buffer is full, as multi-pass work models it; a picture is due every frame
  // period of `rate`.
  PlayerBuffer(int peak_rate, double seconds, const FrameRate& rate);

  // The next picture in decoding order, with all the bytes that the stream carries for it.
  void AddPicture(uint64_t bytes);

  // One line, without its end, on the pictures that are not whole when they are due: how many, and
  // the most bits that are then still to come. Empty if every picture is in time.
  std::string Warning() const;

 private:
  CPB cpb_;
};

}  // namespace jvt::tool
