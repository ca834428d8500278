// An Annex B byte stream as a container would present it: samples, each with the pictures that are
// due for display once it is decoded. The decoder itself adds no delay and needs to be told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <optional>
#include <vector>

#include "common/access_unit_reader.h"
#include "core/frame_pool.h"
#include "core/store/ref_store.h"
#include "decoder/output_geometry.h"

namespace jvt {

struct DuePicture {
  uint32_t sampleId = 0;
  PictureWindow window;  // By its own SPS.
};

// For each sample in turn: open a new decoder if it has a `setup`; if one is open, push `units`;
// then take one picture out for each entry of `due`. Nothing is left waiting in a decoder when the
// next is opened or the stream ends.
struct Sample : AccessUnit {
  uint32_t id = 0;              // Its place in the stream, from 0.
  std::vector<DuePicture> due;  // In display order.
};

// A picture is due as soon as no later one precedes it in display order. That is learnt by running
// the slice headers through a reference store of its own, a bounded way ahead of the decoder.
class SampleStream {
 public:
  explicit SampleStream(std::istream& input);

  // Nothing at the end of the stream.
  std::optional<Sample> Next();

 private:
  struct Picture {
    // Display order. An IDR picture or a marking reset begins a run, which follows all before it.
    uint64_t run = 0;
    int poc = 0;
    DuePicture due;

    bool Precedes(const Picture& other) const {
      return run != other.run ? run < other.run : poc < other.poc;
    }
  };

  struct Upcoming {
    Sample sample;
    std::optional<Picture> picture;
    // What the Gop holds when the picture has started, if all earlier ones are output: how many
    // frames, and the ids of those that had a sample.
    size_t heldCount = 0;
    std::vector<uint32_t> heldIds;
  };

  void LookAhead();
  void CheckContinuity(Sample& sample);
  void StartPicture(const AccessUnit::Picture& coded, Upcoming& upcoming);
  bool IsDue(const Picture& picture) const;
  bool NextPictureLacksRoom() const;

  AccessUnitReader reader_;
  FreeFrameList pool_;
  RefStore store_;
  uint32_t next_id_ = 0;
  uint64_t run_ = 0;
  std::optional<int> prev_ref_frame_num_;
  std::deque<Upcoming> upcoming_;
  std::deque<Picture> waiting_;  // Handed out but not yet due, in display order.
};

}  // namespace jvt
