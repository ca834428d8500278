// What multi-pass work knows about the sequence: the look-ahead's findings on each frame, what each
// frame took in this pass and the one before, and the QPs that follow from them.
#pragma once

#include <cstdint>
#include <vector>

#include "control/frame_type_code.h"
#include "control/multipass/frame_qp_plan.h"
#include "encoder/frame_meta_data.h"
#include "encoder/masked_qp.h"
#include "platform/result.h"

namespace jvt {

// Frames `start` to `end`, both included, in decoding order.
struct FrameRange {
  int start = 0;
  int end = 0;

  int Count() const { return end - start + 1; }
};

// The two numbers from which, with its masking strength, every frame's QP follows.
struct QpSetting {
  int nominalQp = 0;
  int refLumaSad = -1;  // Masking is off unless positive.

  bool operator==(const QpSetting&) const = default;
};

// How buffer control raises the QPs of a stretch of frames.
struct SegmentCorrection {
  double multiplier = 1;  // Of the masking strengths.
  int qpDelta = 0;
};

struct PassStatistics {
  double frameRate = 0;  // Mean, from the frames' durations.
  double avgQp = 0;
  double weightedAvgQp = 0;  // Each frame counts by its share of coded macroblocks.
  uint32_t avgMotion = 0;    // The look-ahead's motion cost per frame.
  double maskingMean = 0;
  double maskingSdev = 0;
};

class MPMetaData {
 public:
  static constexpr uint32_t kMaxMaskingStrength = 32766;

  explicit MPMetaData(uint32_t frames);

  uint32_t nFrames() const { return static_cast<uint32_t>(sources_.size()); }
  FrameRange AllFrames() const { return {0, static_cast<int>(nFrames()) - 1}; }

  // The look-ahead's findings, by display index. An index beyond the sequence prints a message; a
  // getter then answers for the last frame and a setter stores nothing.
  FrameTypeCode GetFrameType(uint32_t display_index) const;
  void SetFrameTypeFromPrecomp(uint32_t display_index, FrameTypeCode type);
  bool GetSceneChangeFromPrecomp(uint32_t display_index) const;
  void SetSceneChangeFromPrecomp(uint32_t display_index, bool scene_change);
  uint32_t GetFrameMaskingStrength(uint32_t display_index) const;
  void SetFrameMaskingStrength(uint32_t display_index, uint32_t strength);

  // What buffer control adds to a frame's masking strength and to its masked QP, by display index
  // within the sequence; both start at 0 and add up over the passes.
  int GetFrameExtraMasking(uint32_t display_index) const;
  void SetFrameExtraMasking(uint32_t display_index, int extra_masking);
  int GetFrameQpOffset(uint32_t display_index) const;
  void SetFrameQpOffset(uint32_t display_index, int qp_offset);

  // A pass: reset, add every frame in decoding order, compute. A frame beyond the sequence gives
  // kParamErr and spoils the pass.
  void ResetPassSums() { sums_ = {}; }
  Result AddFrameMetaData(const FrameMetaData& frame);
  uint32_t framesAdded() const { return sums_.frames; }
  bool PassIsComplete() const { return sums_.frames == nFrames() && !sums_.overrun; }
  void ComputePassStatistics();  // Needs a complete pass of at least one frame.

  const PassStatistics& statistics() const { return statistics_; }
  double GetActualBitRate() const;
  // Positive when the pass took more than `target` bit/s; 0 without a target.
  double GetBitRateErrorPercent(uint32_t target) const;

  // From here on, indices and ranges are in decoding order and lie within the sequence. A frame
  // that this pass has not reached yet still answers as the pass before left it.
  uint32_t DisplayIndexOf(int decode_index) const { return current_[decode_index].displayIndex; }
  FrameTypeCode TypeOf(int decode_index) const { return SourceOf(decode_index).type; }

  // These two also take a range beyond the sequence: they print a message and answer 0.
  double GetCurrBitsForFrames(FrameRange range) const;
  double GetPrevBitsForFrames(FrameRange range) const;

  double GetAvgCurrQp(FrameRange range) const;
  double GetAvgPrevQp(FrameRange range) const;
  double GetAvgCurrPsnr(FrameRange range) const;
  double GetAvgPrevPsnr(FrameRange range) const;
  void SavePsnrAsPrevious();

  // The average masked QP (AMQP) that a setting would give, found without encoding.
  double GetSegmentAvgMaskedQp(QpSetting setting, FrameRange range) const;
  double GetAvgMaskedQp(QpSetting setting) const;

  // The AMQP that a correction would give, and the correction itself, applied to every frame of the
  // range: a multiplier below 1 or a negative delta lowers QPs. Corrections add up over the passes.
  // Applied, the nominal QP plus a frame's offset stays at most 50; the estimate clips it at 51.
  double EstimateSegmentAvgMaskedQp(QpSetting setting, SegmentCorrection correction,
                                    FrameRange range) const;
  void ApplySegmentCorrection(QpSetting setting, SegmentCorrection correction, FrameRange range);

  // Plans the next pass; this one becomes the previous one. `mode` holds for all later estimates.
  void BuildQpPlan(QpSetting setting, MaskMode mode, FrameQpPlan& plan);

 private:
  struct SourceFrame {
    FrameTypeCode type = FrameTypeCode::kP;
    bool sceneChange = false;
    int maskingStrength = 0;
    int extraMasking = 0;
    int qpOffset = 0;
  };

  struct CodedFrame {
    uint32_t displayIndex = 0;
    uint32_t bits = 0;
    int qp = 0;
    float psnr = 0;
  };

  struct PassSums {
    uint32_t frames = 0;
    bool overrun = false;
    double bits = 0;
    double qp = 0;
    double weightedQp = 0;
    double codedShare = 0;
    uint64_t motion = 0;
    double duration = 0;  // Host time units.
    double secondsPerUnit = 0;
  };

  bool CheckIndex(const char* caller, uint32_t display_index) const;
  bool CheckRange(const char* caller, FrameRange range) const;
  SourceFrame SourceOrLast(const char* caller, uint32_t display_index) const;
  const SourceFrame& SourceOf(int decode_index) const {
    return sources_[DisplayIndexOf(decode_index)];
  }
  int ScaledMasking(uint32_t display_index, double multiplier) const;
  int PlannedQp(QpSetting setting, uint32_t display_index) const;
  void ComputeMaskingStatistics();

  std::vector<SourceFrame> sources_;  // Display order.
  std::vector<CodedFrame> current_;   // Decoding order.
  std::vector<CodedFrame> previous_;
  PassSums sums_;
  PassStatistics statistics_;
  MaskMode mask_mode_ = MaskMode::kNormal;
};

}  // namespace jvt
