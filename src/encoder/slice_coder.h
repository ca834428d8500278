// The entropy state of one slice: what is really written, and what a macroblock would cost.
#pragma once

#include <cstdint>
#include <span>

#include "core/mb_context.h"
#include "encoder/entropy/bit_writer.h"
#include "encoder/entropy/cabac_encoder.h"
#include "encoder/rate_seam.h"

namespace jvt {

class SliceCoder {
 public:
  // Goes on from where `writer` has finished the header of the slice that `mb` describes.
  SliceCoder(const BitWriter& writer, const MbContext& mb, int slice_qp);
  SliceCoder(const SliceCoder&) = delete;
  SliceCoder& operator=(const SliceCoder&) = delete;

  // Before each macroblock's trials.
  void BeginMb();

  // The decided macroblock with its skip signalling.
  MbBits WriteMb(MbContext& mb);

  // Ends the slice. Returns the whole NAL unit, or nothing if it overflowed or a macroblock could
  // not be written.
  std::span<const uint8_t> Finish();

  // The bins coded so far; 0 with CAVLC.
  uint64_t CabacBins() const { return cabac_ ? CabacBinsCoded(encoder_) : 0; }

  // The trials code into a counter, from a copy of the state, so they leave the slice as it is.
  // Like the real write they fill in the counts of levels and the CABAC part of `mb.nbCur`.

  // The macroblock that `mb` is aimed at. With CAVLC it pays for the whole skip run that it ends.
  uint32_t CountMbBits(MbContext& mb);
  // With CAVLC a skip pays for the whole run that it lengthens.
  uint32_t CountSkipBits(MbContext& mb);
  // The mode and the levels of one block of an Intra 4x4 macroblock, whose earlier blocks are in
  // `mb.nbCur`. The models are those from before the macroblock.
  uint32_t CountIntra4x4BlockBits(MbContext& mb, int block, bool mode_predicted, int rem_mode,
                                  std::span<const int16_t, kBlockCoeffs> levels);

 private:
  int64_t BitsWritten() const;
  void WriteSkipSignal(MbContext& mb, bool skipped);
  void BeginTrial();
  void CopyTrialModels(int first, int count);
  uint32_t TrialBits() const;

  const bool cabac_;
  const bool has_skips_;
  bool first_mb_ = true;
  bool failed_ = false;
  uint32_t skip_run_ = 0;  // Skipped macroblocks that CAVLC has not yet announced.
  BitWriter writer_;
  BitWriter counter_;
  CabacEncoder encoder_;
  CabacEncoder trial_;  // Only the models that the current trial uses are up to date.
};

// The bits of prev_intra4x4_pred_mode_flag and rem_intra4x4_pred_mode in CAVLC.
constexpr uint32_t Intra4x4ModeBits(bool mode_predicted) { return mode_predicted ? 1 : 4; }

}  // namespace jvt
