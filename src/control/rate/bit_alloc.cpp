#include "control/rate/bit_alloc.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <span>

#include "control/rate_math.h"
#include "core/qp.h"
#include "encoder/frame_data.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// Seconds.
constexpr double kBufferSize = 3.0;
// The buffer starts 2.4 seconds full, above the target level of 1.8.
constexpr double kInitialFullness = 0.8f * kBufferSize;
constexpr double kTargetLevel = 0.6f * kBufferSize;
// Smaller changes of the frame period, in seconds, are smoothed; larger ones are taken over at
// once.
constexpr double kFramePeriodJitter = 0.0005;

// In bits per second, and used in the same way by UpdateBitRate.
constexpr double kBitRateJitter = 5000;

// Deviations below which a picture is skipped.
constexpr double kSkipAnchorBelow = -0.5;
constexpr double kSkipBBelow = -0.75;

// A new value moves the average by a fifth of the difference.
double Smoothed(double current, double value) { return 0.2f * value + 0.8f * current; }

int64_t MaskingOf(const Frame& frame) { return frame.encoder->precompAnalysis.spatialMasking; }

// Intra and inter pictures are measured on different scales, which works because each slice type
// has a model of its own.
int64_t ResidualEnergyOf(const Frame& frame) {
  const EncoderFrameData& data = *frame.encoder;
  return IsIntraSlice(frame.pixInfo.sliceType) ? data.precompAnalysis.activitySum
                                               : data.motionField.costSum;
}

// A low buffer is answered sooner and harder than a full one.
double QpChangeFor(double deviation) {
  // A deviation of -0.4 gives trunc(2.5), a QP 2 higher; 0.6 gives trunc(1.7), a QP 1 lower. From
  // -0.1 to 0.5 nothing changes.
  if (deviation < -0.1) return std::trunc(-5 * deviation + 0.5);
  return deviation > 0.5 ? -std::trunc(2 * deviation + 0.5) : 0;
}

}  // namespace

// size_in_bits_ is computed from the member bits_per_sec_, so the class must declare that one
// earlier.
BitAllocBuffer::BitAllocBuffer(PictureRate rate)
    : bits_per_sec_(rate.BitsPerSec()),
      frame_period_(1 / rate.FramesPerSec()),
      size_(kBufferSize),
      size_in_bits_(kBufferSize * bits_per_sec_),
      fullness_(kInitialFullness) {}

void BitAllocBuffer::UpdateBitRate(double bits_per_sec) {
  const double smoothed = Smoothed(bits_per_sec_, bits_per_sec);
  // Under jitter the buffer keeps its bits, unless drift has left no room above the target level.
  if (std::abs(bits_per_sec - bits_per_sec_) < kBitRateJitter &&
      size_in_bits_ / smoothed > kTargetLevel) {
    // Fullness is in seconds, so the same bits last a different time at the new rate. From 1000000
    // towards 1004000 the smoothed rate is 1000800, and 2.4 seconds become about 2.398. This needs
    // the old rate, so it comes before the assignment.
    fullness_ *= bits_per_sec_ / smoothed;
    bits_per_sec_ = smoothed;
    size_ = size_in_bits_ / smoothed;
    return;
  }
  // A new channel gets a buffer of its own, as many seconds full as the old one.
  bits_per_sec_ = bits_per_sec;
  size_ = kBufferSize;
  size_in_bits_ = kBufferSize * bits_per_sec;
}

void BitAllocBuffer::UpdateFramePeriod(double seconds) {
  const bool jitter = std::abs(seconds - frame_period_) < kFramePeriodJitter;
  frame_period_ = jitter ? Smoothed(frame_period_, seconds) : seconds;
}

double BitAllocBuffer::GetDeviation(double bits) const {
  const double above = fullness_ + Seconds(bits) - frame_period_ - kTargetLevel;
  // Each side is scaled by its own span, so 1 stands for a full buffer and -1 for an empty one.
  // UpdateBitRate keeps size_ above the target level, so the divisor is never zero.
  return above / (above > 0 ? size_ - kTargetLevel : kTargetLevel);
}

void BitAllocBuffer::AddFrame(double bits) {
  // Sending the picture drains the buffer and one frame period refills it: at 1000000 bits per
  // second, 100000 bits at 25 fps take 2.4 to 2.34. It is capped at the top but may fall below
  // zero.
  fullness_ = std::min(fullness_ - Seconds(bits) + frame_period_, size_);
  DiagnoseToStderr("\t%g\t%g\t%g\t%g\n", bits_per_sec_, frame_period_, Seconds(bits), fullness_);
}

void BitAllocModel::Update(const BitAllocModel& picture) {
  // The first picture is taken whole, as there is no average to blend it with.
  if (!IsSet()) {
    *this = picture;
    return;
  }
  qp = 0.25 * qp + 0.75 * picture.qp;
  for (auto average : {&BitAllocModel::maskingStrength, &BitAllocModel::residualEnergy,
                       &BitAllocModel::nonTextureBits, &BitAllocModel::textureBits}) {
    // The new picture weighs three quarters, as for the QP, and the 2 rounds: 100 and 200 give 702
    // / 4 = 175.
    this->*average = (this->*average + 3 * picture.*average + 2) / 4;
  }
}

int BitAllocModel::QpForMasking(int64_t masking) const {
  const int usual = TruncateToInt(qp + 0.5);
  const int64_t per_qp = std::max<int64_t>(maskingStrength / 8, 1);  // Flat video masks nothing.
  // With a usual QP of 30 and a strength of 800, one step is 100, so a masking of 1200 adds 4. The
  // change is held to a third of the usual QP, here 10 either way.
  const int64_t change =
      std::clamp<int64_t>((masking - maskingStrength) / per_qp, -usual / 3, usual / 3);
  return ClipQp(usual + static_cast<int>(change));
}

double BitAllocModel::PredictFrameSize(int64_t masking, int64_t residual) const {
  const auto real = [](int64_t value) { return static_cast<double>(value); };
  const double difference = real(masking - maskingStrength);
  // The root is taken of the absolute difference and gets its sign back, so less masking than
  // usual lowers the prediction.
  const double root = std::copysign(std::sqrt(std::abs(difference)), difference);
  // Only the texture bits scale with the residual. The added ones keep the divisors from being
  // zero, and a picture that equals the averages predicts exactly their bits.
  const double residual_ratio = real(residual - residualEnergy) / real(residualEnergy + 1) + 1;
  return std::trunc((residual_ratio * real(textureBits) + real(nonTextureBits)) *
                    (root / real(maskingStrength + 1) + 1));
}

int BitAlloc::ChooseFrameQp(Frame& frame, const std::array<RefList, 2>& ref_lists,
                            PictureRate rate) {
  const bool is_b = frame.pixInfo.sliceType == SliceType::kB;
  // Stored before the clamp below, for the B pictures that will refer to this one.
  if (!is_b) frame.encoder->bitAllocQpIndex = ChooseAnchorQp(frame, rate);
  const int qp = is_b ? ChooseBQp(frame, ref_lists) : frame.encoder->bitAllocQpIndex;
  return std::clamp(qp, kMinControlledQp, kMaxQp);
}

int BitAlloc::ChooseAnchorQp(Frame& frame, PictureRate rate) {
  const BitAllocModel& model = models_[frame.pixInfo.sliceType];
  // Until a picture of this type has been coded there is nothing to predict from.
  if (!model.IsSet()) return kUninformedQp;
  buffer_.UpdateBitRate(rate.BitsPerSec());
  buffer_.UpdateFramePeriod(1 / rate.FramesPerSec());

  const double deviation =
      buffer_.GetDeviation(model.PredictFrameSize(MaskingOf(frame), ResidualEnergyOf(frame)));
  if (deviation < kSkipAnchorBelow) frame.encoder->isSkipped = true;
  return TruncateToInt(model.QpForMasking(MaskingOf(frame)) + QpChangeFor(deviation));
}

// A B picture follows the reference that masks most like it, and is skipped with a later one.
int BitAlloc::ChooseBQp(Frame& frame, const std::array<RefList, 2>& ref_lists) const {
  bool& is_skipped = frame.encoder->isSkipped;
  int qp = kUninformedQp;
  int64_t nearest = INT64_MAX;
  // List 1 goes first and a later candidate must be strictly nearer, so a tie goes to list 1.
  for (const int list : {1, 0}) {
    for (const Frame* reference : std::span(ref_lists[list]).first(active_references_)) {
      // An empty entry ends the list.
      if (!reference) break;
      if (list == 1 && reference->encoder->isSkipped) is_skipped = true;
      const int64_t distance = std::abs(MaskingOf(*reference) - MaskingOf(frame));
      if (distance >= nearest) continue;
      nearest = distance;
      qp = reference->encoder->bitAllocQpIndex;
    }
  }
  if (buffer_.GetDeviation(0) < kSkipBBelow) is_skipped = true;
  return qp;
}

void BitAlloc::Update(const Frame& frame, int qp, int64_t non_texture_bits, int64_t texture_bits) {
  const SliceType type = frame.pixInfo.sliceType;
  const BitAllocModel picture = {static_cast<double>(qp), MaskingOf(frame), ResidualEnergyOf(frame),
                                 non_texture_bits, texture_bits};
  BitAllocModel& model = models_[type];
  // A skipped picture would distort the averages, so it does not train the model, but its bits
  // still pass through the buffer.
  if (!frame.encoder->isSkipped) model.Update(picture);
  buffer_.AddFrame(static_cast<double>(non_texture_bits + texture_bits));
  DiagnoseToStderr("{BitAlloc::Update} sliceType=%d qp=%d(%d) maskingStrength=%" PRId64 "(%" PRId64
                   ") residualEnergy=%" PRId64 "(%" PRId64 ") frameSize=%" PRId64 ",%" PRId64
                   "(%" PRId64 ",%" PRId64 ") isSkipped=%d\n",
                   static_cast<int>(type), qp, TruncateToInt(model.qp + 0.5),
                   picture.maskingStrength, model.maskingStrength, picture.residualEnergy,
                   model.residualEnergy, non_texture_bits, texture_bits, model.nonTextureBits,
                   model.textureBits, frame.encoder->isSkipped);
}

}  // namespace jvt
