// The macroblock-level rate controller. Bits are taken to fall with the square of the quantiser
// step, so each macroblock gets the step that spreads the bits left over the complexity left.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "control/rate/picture_rate.h"
#include "encoder/motion/mb_motion_results.h"
#include "encoder/precomp_analysis.h"
#include "encoder/rate_seam.h"

namespace jvt {

// The model of one type of picture.
class RateQpClassModel {
 public:
  struct Tuning {
    double parameter;  // Where the model starts.
    double ownWeight;  // Against meanWeight: how far a macroblock's share is drawn to the mean.
    double meanWeight;
    double deviationGain;  // How hard the model answers a lead or lag against the targets.
  };

  RateQpClassModel(int mb_count, const Tuning& tuning);

  void BeginFrame(const MbMotionResults& motion, const PrecompAnalysis& analysis, int target_bits);
  int ComputeQp(int mb_addr);
  void UpdateMb(int mb_addr, const MbBits& bits);

 private:
  struct Mb {
    int complexity;  // At least 1.
    double weight;
    double weightedComplexity;
  };

  // What the picture's macroblocks are to spend, by their weighted complexity, and how far those
  // coded so far have kept to it.
  struct MbTargetBits {
    std::vector<int> mbs;     // By macroblock address.
    double perMb = 0;         // The picture's target over its macroblock count.
    int64_t underTarget = 0;  // Target of the macroblocks coded so far less the bits they took.
  };

  void WeighMbs(const MbMotionResults& motion, const PrecompAnalysis& analysis);
  double SmoothComplexities();
  void CarryParameterOver(double bits_per_pixel);

  const Tuning tuning_;
  const double smoothing_;  // A fiftieth of the macroblocks, at least 1.
  std::vector<Mb> mbs_;

  // These carry over from picture to picture.
  double parameter_;
  double header_bits_ = 0;     // Per macroblock.
  double bits_per_pixel_ = 0;  // Of the target; 0 before the first picture.
  double mean_bits_per_pixel_ = 0;
  double reference_complexity_ = 0;

  // These start anew with each picture.
  int mbs_left_ = 0;
  int64_t bits_left_ = 0;
  double complexity_left_ = 0;
  MbTargetBits targets_;
  int last_qp_ = 0;
};

class RateQpModel {
 public:
  explicit RateQpModel(int mb_count);

  void BeginFrame(const MbMotionResults& motion, const PrecompAnalysis& analysis, SliceType type,
                  int target_bits);

  // Slice jobs may call these two at once. All slices draw on one budget, so the QPs then depend on
  // the order in which the calls arrive.
  int ComputeMbQp(int mb_addr);
  void UpdateMb(int mb_addr, const MbBits& bits);

  // Of the picture's macroblocks, to 1/1024.
  double GetAverageQp() const;

 private:
  std::mutex mutex_;
  ByPictureType<RateQpClassModel> models_;
  SliceType type_ = SliceType::kI;
  std::vector<int8_t> mb_qps_;
};

}  // namespace jvt
