// Drives the encoder core as the library front would, but with frame types that the test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "encoder/comp_core.h"
#include "support/clips.h"

namespace jvt::test {

struct EncodeJob {
  EncodeJob(Clip source, std::string frame_types);

  Clip clip;
  std::string types;  // In display order: I (an IDR picture), i (another intra one), P or B.
  compParams params;  // At first the defaults for the clip's size, silent and on one thread.
  RateControlFactory makeRateControl = nullptr;
  // Called before each attempt to code a picture, with the number of those coded so far.
  std::function<void(int coded, CompCore&, CompFrameRequest&)> beforePicture;
};

// One slice of a picture, as its job left it.
struct EncodedSlice {
  int mbCount = 0;
  size_t unitBytes = 0;  // Of its NAL unit, unescaped and without cabac_zero_words.
  uint64_t cabacBins = 0;
};

struct EncodedPicture {
  FrameMetaData meta;
  std::vector<EncodedSlice> slices;
  uint64_t cabacBins = 0;
  uint64_t vclBytes = 0;   // Of its slices' NAL units, escaped.
  int cabacZeroWords = 0;  // At the end of its last slice.
  std::vector<MbClass> mbClasses;
  std::vector<int> mbQps;
  std::vector<std::vector<MotionRecord>> mbMotion;  // Empty for an intra macroblock.
};

// The lists are in display order.
struct EncodedClip {
  std::vector<uint8_t> stream;  // Annex B.
  std::vector<int> codingOrder;
  std::vector<EncodedPicture> pictures;
  Clip reconstruction;
};

// Gives the core picture `index` of the job.
Result AddPicture(const EncodeJob& job, int index, CompCore& core);

EncodedClip Encode(const EncodeJob& job);

// Encodes, and expects the decoder to make of the stream, intact, just what the encoder did.
EncodedClip ExpectRoundTrip(const EncodeJob& job);

}  // namespace jvt::test
