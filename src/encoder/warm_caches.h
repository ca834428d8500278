// Every frame of the encoder's pool has a half-sample cache, but most frames wait in the look-ahead
// and only a few are references at a time. Handing their caches on leaves the memory of all the
// others untouched.
#pragma once

#include <vector>

#include "core/frame.h"

namespace jvt {

class WarmCaches {
 public:
  // Before a reference picture is coded: it trades caches with a frame that is a reference no more,
  // if there is one. Throws std::bad_alloc.
  void HandOneTo(Frame& reference);

 private:
  std::vector<Frame*> holders_;  // The frames whose caches have been in use.
};

}  // namespace jvt
