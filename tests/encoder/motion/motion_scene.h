// Pictures with known motion, and a walk over their macroblocks as a slice would take it.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "core/mb_neighbours.h"
#include "encoder/encoder_mb_context.h"
#include "encoder/lambda.h"
#include "encoder/motion/frame_motion_passes.h"
#include "mc/inter_prediction.h"
#include "platform/processor.h"

namespace jvt::test {

inline constexpr int kSceneQp = 16;
inline constexpr int kSceneMbs = 8;  // Each way.
inline constexpr int kSceneSize = kSceneMbs * kMbSize;

inline std::unique_ptr<Frame> BlankFrame() {
  ChooseKernelForm();
  return CreateFrame({.width = kSceneSize, .height = kSceneSize, .outfit = OutfitEncoderFrame});
}

template <class Sample>
std::unique_ptr<Frame> PaintedFrame(Sample sample) {
  auto frame = BlankFrame();
  for (int i = 0; i < kSceneSize * kSceneSize; ++i) {
    frame->picture.lumaPlane[i] =
        ClipSample(static_cast<int>(sample(i % kSceneSize, i / kSceneSize)));
  }
  return frame;
}

// Broad hills for a search to walk down, and ripples that pin a vector to the quarter sample.
// What lies at (x, y) in the picture without offsets lies at (x + dx, y + dy) here.
inline std::unique_ptr<Frame> TexturedFrame(int dx = 0, int dy = 0) {
  return PaintedFrame([=](int x, int y) {
    const double u = x - dx, v = y - dy;
    return 128 + 36 * (std::sin(u / 9) + std::sin(v / 8)) +
           20 * std::sin(u / 3.1) * std::cos(v / 2.9);
  });
}

// Each 4x4 block is predicted exactly by `motion(x, y)` of its corner.
template <class Motion>
std::unique_ptr<Frame> MovedFrame(const Frame& reference, Motion motion) {
  auto frame = BlankFrame();
  for (int y = 0; y < kSceneSize; y += 4) {
    for (int x = 0; x < kSceneSize; x += 4) {
      alignas(16) uint8_t block[kMbLumaSamples];
      PredictLumaBlock(reference, motion(x, y), x / 16, y / 16, x % 16, y % 16, 4, 4, block);
      for (int row = 0; row < 4; ++row) {
        std::memcpy(frame->picture.lumaPlane + (y + row) * kSceneSize + x, block + row * kMbSize,
                    4);
      }
    }
  }
  return frame;
}

inline std::unique_ptr<Frame> PannedFrame(const Frame& reference, MotionVector pan) {
  return MovedFrame(reference, [pan](int, int) { return pan; });
}

constexpr bool IsInnerMb(int mb_addr) {
  const auto inner = [](int position) { return position >= 2 && position < kSceneMbs - 2; };
  return inner(mb_addr % kSceneMbs) && inner(mb_addr / kSceneMbs);
}

// One slice over a whole picture: P without a list 1, else B with spatial direct prediction.
class SceneSlice {
 public:
  SceneSlice(Frame& frame, const std::vector<Frame*>& list0,
             const std::vector<Frame*>& list1 = {}) {
    SetMbContextFrame(frame, mb);
    SetMbContextRecords(type_, pred_, neighbour_, levels_, motion_.data(), mb);
    mb.sliceType = list1.empty() ? SliceType::kP : SliceType::kB;
    mb.direct_spatial_mv_pred_flag = true;
    mb.mbRecordGrid = grid_.data();
    mb.lambda = static_cast<float>(ComputeModeLambda(kSceneQp, 0, false));
    for (int list = 0; list < 2; ++list) {
      const std::vector<Frame*>& frames = list == 0 ? list0 : list1;
      std::copy(frames.begin(), frames.end(), mb.refList[list].begin());
      mb.numRefActive[list] = static_cast<int>(frames.size());
      mb.num_ref_idx_active_minus1[list] = mb.numRefActive[list] - 1;
    }
  }

  void RunCoarsePass(int range, int mv_range_max = 0) {
    RunCoarseMotionPass(pool_, range, mb.refList[0][0], mb.refList[1][0], MotionLambda(mb.lambda),
                        *mb.frame, mb.FrameData().motionField, mv_range_max);
  }

  void RunFullPass(int range) {
    RunFrameMotionPass(pool_, range, kSceneQp, mb.refList, mb.numRefActive, *mb.frame);
  }

  void Commit(int mb_type) { SplitMbType(mb.sliceType, mb_type, type_); }

  // `code` leaves the macroblock's motion in the context, for the later ones to predict from.
  template <class Code>
  void ForEachMb(Code code) {
    mb.frame->motionRecords.Rewind();
    for (int address = 0; address < kSceneMbs * kSceneMbs; ++address) {
      SetMbAddress(address, mb);
      row_.SetUpMbNeighbours(0, mb);
      for (int y = 0; y < kMbSize; ++y) {
        std::memcpy(mb.sourceBlockLuma + y * kMbSize, mb.MbLuma() + y * kSceneSize, kMbSize);
      }
      code();
      row_.FinishMb(mb, 0);
    }
  }

  EncoderMbContext mb;

 private:
  ThreadPool pool_{2};
  MbNeighbourRow row_{kSceneMbs};
  std::vector<const MotionRecord*> grid_{kLumaBlocks * kSceneMbs * kSceneMbs};
  MbTypeInfo type_;
  MbPredInfo pred_;
  MbNeighbourInfo neighbour_{};
  MbCoeffLevels levels_;
  MbMotionRecords motion_;
};

}  // namespace jvt::test

namespace jvt {

inline void PrintTo(MotionVector mv, std::ostream* out) { *out << mv.x << "," << mv.y; }

}  // namespace jvt
