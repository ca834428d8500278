#include "encoder/decision/intra_4x4_decision.h"

#include <bit>
#include <cstring>

#include "encoder/decision/distortion.h"
#include "encoder/entropy/residual_writer.h"
#include "platform/processor.h"
#include "recon/intra/intra_4x4.h"
#include "recon/transform/residual_coding.h"

namespace jvt {
namespace {

constexpr unsigned kAllModes = (1 << kIntra4x4ModeCount) - 1;

// By the best of the first five modes: the two directions on either side of it. DC has none.
constexpr Intra4x4Mode kSecondStageModes[][2] = {{kIntra4x4VerticalRight, kIntra4x4VerticalLeft},
                                                 {kIntra4x4HorizontalDown, kIntra4x4HorizontalUp},
                                                 {},
                                                 {kIntra4x4VerticalLeft, kIntra4x4HorizontalUp},
                                                 {kIntra4x4VerticalRight, kIntra4x4HorizontalDown}};

// In a P or B slice with CAVLC: mb_type, and a bit each for the skip run, the chroma mode, the
// pattern and the modes of the blocks.
constexpr uint32_t kLeastMbBits = UeBits(kPMbTypeCount) + 3 + kLumaBlocks;

// One mode of one block, coded.
struct alignas(16) Intra4x4Trial {
  uint8_t prediction[kBlockCoeffs];
  int16_t residual[kBlockCoeffs];
  int16_t reconResidual[kBlockCoeffs];
  int16_t levels[kBlockCoeffs];
  bool coded;  // It has a level.
};

// The macroblock amid the reconstructed samples that it may be predicted from. Its blocks turn from
// source into reconstruction one by one.
class WorkArea {
 public:
  static constexpr int kStride = 48;

  explicit WorkArea(const EncoderMbContext& mb) {
    const IntraAvailability available = GetIntraNeighbourAvailability(mb);
    const ptrdiff_t stride = mb.Picture().stride;
    const uint8_t* const from = mb.MbLuma();
    uint8_t* const to = Block(0);
    if (available.topLeft) to[-kStride - 1] = from[-stride - 1];
    if (available.top) std::memcpy(to - kStride, from - stride, kMbSize);
    if (available.topRight) std::memcpy(to - kStride + kMbSize, from - stride + kMbSize, 4);
    for (int y = 0; y < kMbSize; ++y) {
      if (available.left) to[y * kStride - 1] = from[y * stride - 1];
      std::memcpy(to + y * kStride, mb.sourceBlockLuma + y * kMbSize, kMbSize);
    }
  }

  uint8_t* Block(int block) { return samples_ + kStride + kMbSize + BlockOffset(block, kStride); }

  void CopyTo(uint8_t* luma) {
    for (int y = 0; y < kMbSize; ++y) {
      std::memcpy(luma + y * kMbSize, Block(0) + y * kStride, kMbSize);
    }
  }

 private:
  alignas(16) uint8_t samples_[(1 + kMbSize) * kStride];
};

// The search of one block after another, of which the two decisions differ only in the modes that
// they try and in how they count.
class Intra4x4Search {
 public:
  Intra4x4Search(const MbTrial& trial, ModeCandidate& candidate)
      : mb_(trial.mb),
        coder_(trial.coder),
        candidate_(candidate),
        qp_(trial.qp),
        lambda16_(static_cast<uint64_t>(mb_.lambda * 65536.0)),
        available_mbs_(GetIntra4x4NeighbourAvailability(mb_)),
        area_(mb_) {
    CommitCandidate(candidate, mb_);
    candidate.coding->lumaPattern = 0;
    candidate.coding->qp = trial.qp;  // The levels of 4x4 blocks fit at any.
  }

  // Runs `search_block` for each block and adds up what it returns, unless that reaches `limit`.
  template <typename SearchBlock>
  bool Run(uint32_t limit, SearchBlock search_block) {
    uint64_t total = 0;
    for (block_ = 0; block_ < kLumaBlocks; ++block_) {
      BeginBlock();
      total += search_block();
      if (total >= limit) return false;
      StoreIntra4x4Trial(trials_[best_mode_]);
    }
    area_.CopyTo(candidate_.coding->reconLuma);
    return true;
  }

  // Returns the best estimated cost.
  uint32_t SearchIntra4x4BlockPairs() {
    const auto estimate = [this](int mode) { EstimateMode(mode); };
    if (modes_ != kAllModes) {
      TrialIntra4x4Modes(estimate);
      return best_.cost;
    }
    TrialIntra4x4ModePair(kIntra4x4Dc, kIntra4x4Vertical, estimate);
    TrialIntra4x4ModePair(kIntra4x4Horizontal, kIntra4x4DiagonalDownLeft, estimate);
    TrialIntra4x4Mode(kIntra4x4DiagonalDownRight, estimate);
    if (best_mode_ != kIntra4x4Dc) {
      const Intra4x4Mode* const modes = kSecondStageModes[best_mode_];
      TrialIntra4x4ModePair(modes[0], modes[1], estimate);
    }
    return best_.cost;
  }

  // After each block's search: adds it to what the macroblock will at least really cost, and
  // returns that. With CABAC no bits are certain beforehand.
  uint32_t RaiseLeastRealCost() {
    const Intra4x4Trial& trial = trials_[best_mode_];
    real_distortion_ += ReconDistortion(trial);
    if (mb_.entropy_coding_mode_flag) return real_distortion_;

    const bool predicted = best_mode_ == predicted_mode_;
    mb_.nbCur->totalCoeff[block_] = 0;
    const uint32_t bits = trial.coded
                              ? coder_.CountIntra4x4BlockBits(mb_, block_, predicted,
                                                              RemMode(best_mode_), trial.levels)
                              : Intra4x4ModeBits(predicted);
    least_bits_ += bits - Intra4x4ModeBits(true);
    return ComputeRdCost(mb_.lambda, least_bits_, real_distortion_).cost;
  }

  // Returns the distortion of the best mode.
  uint32_t SearchIntra4x4BlockRd() {
    // Counting leaves a mode's trace in the record that the later blocks choose their codes by.
    MbNeighbourInfo& own = *mb_.nbCur;
    uint8_t total_coeff = 0;
    uint32_t coded_block_flags = 0;
    TrialIntra4x4Modes([&](int mode) {
      if (!CountMode(mode)) return;
      total_coeff = own.totalCoeff[block_];
      coded_block_flags = own.cabac.codedBlockFlags;
    });
    own.totalCoeff[block_] = total_coeff;
    own.cabac.codedBlockFlags = coded_block_flags;
    return best_.distortion;
  }

 private:
  void BeginBlock() {
    const Intra4x4EdgeFlags flags = Intra4x4EdgeFlagTable[block_][available_mbs_];
    GatherIntra4x4Neighbours(area_.Block(block_), WorkArea::kStride, flags, edge_);
    modes_ = AvailableIntra4x4Modes(flags);
    predicted_mode_ = GetPredIntra4x4Mode(block_, mb_);
    best_ = {};
  }

  Intra4x4Trial& Predict(int mode) {
    Intra4x4Trial& trial = trials_[mode];
    PredictIntra4x4Block(edge_, trial.prediction, trial.residual, mode);
    return trial;
  }

  void Code(Intra4x4Trial& a, Intra4x4Trial& b) const {
    const NonzeroPair nonzero =
        EncodeLumaBlockPair(a.residual, b.residual, qp_, mb_.sliceType, a.reconResidual,
                            b.reconResidual, a.levels, b.levels);
    a.coded = nonzero.a;
    b.coded = nonzero.b;
  }

  // These three code modes, and hand each to `judge`.
  template <typename Judge>
  void TrialIntra4x4Mode(int mode, Judge judge) {
    Intra4x4Trial& trial = Predict(mode);
    Code(trial, trial);
    judge(mode);
  }

  template <typename Judge>
  void TrialIntra4x4ModePair(int first, int second, Judge judge) {
    Code(Predict(first), Predict(second));
    judge(first);
    judge(second);
  }

  // All that are available, in ascending order.
  template <typename Judge>
  void TrialIntra4x4Modes(Judge judge) {
    for (unsigned left = modes_; left != 0; left &= left - 1) {
      const int first = std::countr_zero(left);
      left &= left - 1;
      if (left == 0) return TrialIntra4x4Mode(first, judge);
      TrialIntra4x4ModePair(first, std::countr_zero(left), judge);
    }
  }

  bool Offer(int mode, const RdCost& cost) {
    if (!CompareRdCost(cost, best_)) return false;
    best_ = cost;
    best_mode_ = mode;
    return true;
  }

  RdCost Intra4x4BlockCost(uint32_t bits, uint32_t distortion) const {
    return {distortion, distortion + static_cast<uint32_t>(bits * lambda16_ >> 16)};
  }

  void EstimateMode(int mode) {
    // The shortest coeff_token with a level, its sign and total_zeros.
    constexpr uint32_t kLeastCodedBlockBits = 4;
    const Intra4x4Trial& trial = trials_[mode];
    const uint32_t mode_bits = Intra4x4ModeBits(mode == predicted_mode_);
    const uint32_t distortion = Ssd4x4Residual(trial.residual, trial.reconResidual);
    if (!trial.coded) {
      Offer(mode, Intra4x4BlockCost(mode_bits + kEmptyBlockBits, distortion));
    } else if (CompareRdCost(Intra4x4BlockCost(mode_bits + kLeastCodedBlockBits, distortion),
                             best_)) {
      Offer(mode, Intra4x4BlockCost(mode_bits + EstimateBlockBitsCavlc(trial.levels), distortion));
    }
  }

  uint32_t ReconDistortion(const Intra4x4Trial& trial) const {
    return (UseSse2() ? SsdRecon4x4SSE2 : SsdRecon4x4)(edge_.source, trial.prediction,
                                                       trial.reconResidual);
  }

  // Returns whether the mode is the best so far.
  bool CountMode(int mode) {
    const Intra4x4Trial& trial = trials_[mode];
    const uint32_t distortion = ReconDistortion(trial);
    if (distortion >= best_.cost) return false;
    const uint32_t bits = coder_.CountIntra4x4BlockBits(mb_, block_, mode == predicted_mode_,
                                                        RemMode(mode), trial.levels);
    return Offer(mode, ComputeRdCost(mb_.lambda, bits, distortion));
  }

  // rem_intra4x4_pred_mode, which passes over the predicted mode; 0 for that one.
  int RemMode(int mode) const {
    return mode == predicted_mode_ ? 0 : mode - (mode > predicted_mode_);
  }

  void StoreIntra4x4Trial(const Intra4x4Trial& trial) {
    MbCodingRecord& coding = *candidate_.coding;
    candidate_.neighbourInfo.intraPredModes[block_] = static_cast<uint8_t>(best_mode_);
    candidate_.predInfo.prev_intra4x4_pred_mode_flag[block_] = best_mode_ == predicted_mode_;
    candidate_.predInfo.rem_intra4x4_pred_mode[block_] = static_cast<uint8_t>(RemMode(best_mode_));
    coding.lumaPattern |= trial.coded << block_ / 4;
    std::memcpy(coding.levels.luma[block_], trial.levels, sizeof trial.levels);
    ReconIntra4x4BlockFwd(area_.Block(block_), WorkArea::kStride, trial.prediction,
                          trial.reconResidual);
  }

  EncoderMbContext& mb_;
  SliceCoder& coder_;
  ModeCandidate& candidate_;
  const PackedQp qp_;
  const uint64_t lambda16_;  // In 16.16 fixed point, which holds its 1024ths exactly.
  const int available_mbs_;
  WorkArea area_;
  uint32_t real_distortion_ = 0;
  uint32_t least_bits_ = kLeastMbBits;

  // The current block.
  int block_ = 0;
  unsigned modes_ = 0;  // A bit for each that is available.
  int predicted_mode_ = kIntra4x4Dc;
  int best_mode_ = kIntra4x4Dc;
  RdCost best_;
  Intra4x4EdgeSamples edge_;
  Intra4x4Trial trials_[kIntra4x4ModeCount];  // By mode.
};

}  // namespace

bool DecideIntra4x4Fast(const MbTrial& trial, uint32_t to_beat, uint32_t ceiling,
                        ModeCandidate& candidate) {
  Intra4x4Search search(trial, candidate);
  return search.Run(to_beat, [&] {
    const uint32_t cost = search.SearchIntra4x4BlockPairs();
    return ceiling == kNoCost || search.RaiseLeastRealCost() < ceiling ? cost : kNoCost;
  });
}

bool DecideIntra4x4Rd(const MbTrial& trial, uint32_t max_distortion, ModeCandidate& candidate) {
  Intra4x4Search search(trial, candidate);
  return search.Run(max_distortion, [&] { return search.SearchIntra4x4BlockRd(); });
}

}  // namespace jvt
