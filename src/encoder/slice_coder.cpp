/*
 * Turns the macroblocks of a slice into bits with CABAC or CAVLC, and prices candidate codings by
 * running the same writers into a bit counter. For each macroblock BeginMb comes first, then the
 * trials, then WriteMb; Finish closes the slice. Trials start from encoder_ and skip_run_ but
 * write to trial_ and counter_. A failed write, in a trial of a whole macroblock or for real, sets
 * failed_, and Finish then returns nothing.
 */
#include "encoder/slice_coder.h"

#include <algorithm>
#include <utility>

#include "encoder/entropy/macroblock_writer.h"
#include "encoder/entropy/residual_writer.h"

namespace jvt {

SliceCoder::SliceCoder(const BitWriter& writer, const MbContext& mb, int slice_qp)
    : cabac_(mb.entropy_coding_mode_flag),
      has_skips_(!IsIntraSlice(mb.sliceType)),
      writer_(writer) {
  if (!cabac_) return;
  CabacStartEncoder(encoder_, writer_);
  // The decoder sets up its models from the QP in the slice header, so slice_qp must be that same
  // value.
  CabacInitContexts(encoder_.contexts, mb.sliceType, 0, slice_qp);
}

void SliceCoder::BeginMb() {
  // Only the arrival of another macroblock shows that the slice goes on, so the end-of-slice bin
  // of the one before is written here. The trials then start from the range that this bin leaves,
  // and no MbBits include it.
  if (!std::exchange(first_mb_, false) && cabac_) CabacWriteEndOfSlice(encoder_, false);
}

MbBits SliceCoder::WriteMb(MbContext& mb) {
  const bool skipped = IsSkip(mb.typeInfo->mbClass);
  const int64_t start = BitsWritten();
  MbBits bits;
  if (has_skips_) WriteSkipSignal(mb, skipped);
  bits.skip = static_cast<int>(BitsWritten() - start);
  if (!skipped) failed_ |= Failed(WriteMacroblock(mb, writer_, encoder_, bits.texture));
  bits.total = static_cast<int>(BitsWritten() - start);
  return bits;
}

std::span<const uint8_t> SliceCoder::Finish() {
  if (cabac_) {
    CabacWriteEndOfSlice(encoder_, true);
    CabacFlush(encoder_);
  } else if (skip_run_ > 0) {
    // Skips at the end of the slice have no coded macroblock after them to announce their run.
    WriteUe(writer_, skip_run_);
  }
  WriteTrailingBits(writer_);
  if (failed_ || writer_.Overflowed()) return {};
  return writer_.Bytes();
}

uint32_t SliceCoder::CountMbBits(MbContext& mb) {
  BeginTrial();
  if (cabac_) {
    // Models from kFieldSignificant on stay stale, so a trial must not come to use them unless
    // this count grows.
    CopyTrialModels(0, context::kFieldSignificant);
    if (has_skips_) CabacWriteSkipFlag(trial_, mb, false);
  } else if (has_skips_) {
    WriteUe(counter_, skip_run_);
  }
  int residual_bits = 0;
  failed_ |= Failed(WriteMacroblock(mb, counter_, trial_, residual_bits));
  return TrialBits();
}

uint32_t SliceCoder::CountSkipBits(MbContext& mb) {
  // With two skips waiting this is the length of ue(3), 5 bits, not just the 2 that it adds to
  // ue(2).
  if (!cabac_) return UeBits(skip_run_ + 1);
  BeginTrial();
  CopyTrialModels(0, context::kSubMbTypeP);
  CabacWriteSkipFlag(trial_, mb, true);
  return TrialBits();
}

uint32_t SliceCoder::CountIntra4x4BlockBits(MbContext& mb, int block, bool mode_predicted,
                                            int rem_mode,
                                            std::span<const int16_t, kBlockCoeffs> levels) {
  BeginTrial();
  uint8_t& total_coeff = mb.nbCur->totalCoeff[block];
  if (!cabac_) {
    // The count stays in nbCur because later blocks choose their coeff_token table by their
    // neighbours' counts.
    total_coeff = WriteResidualBlockCavlc(counter_, GetLumaCoeffTokenTable(mb, block), levels);
    return Intra4x4ModeBits(mode_predicted) + TrialBits();
  }
  // Sixteen models cover any row, and are one move.
  constexpr BlockLayout kRows = LayoutOf(BlockCategory::kLuma4x4);
  for (const int first : {context::kPrevIntraMode, kRows.codedBlockFlag, kRows.significant,
                          kRows.last, kRows.levelFirstBin, kRows.levelLaterBins}) {
    CopyTrialModels(first, 16);
  }
  CabacWriteIntraPredMode(trial_, mode_predicted, rem_mode);
  total_coeff = WriteResidualBlockCabac(trial_, mb, block, levels);
  return TrialBits();
}

int64_t SliceCoder::BitsWritten() const {
  return static_cast<int64_t>(cabac_ ? CabacBitsWritten(encoder_) : writer_.BitsWritten());
}

void SliceCoder::WriteSkipSignal(MbContext& mb, bool skipped) {
  if (cabac_) {
    CabacWriteSkipFlag(encoder_, mb, skipped);
  } else if (skipped) {
    ++skip_run_;
  } else {
    WriteUe(writer_, std::exchange(skip_run_, 0));
  }
}

// What a bin costs depends on the range and the models alone, so the count can start from zero.
void SliceCoder::BeginTrial() {
  counter_ = {};
  trial_.interval = {.range = encoder_.interval.range};
  trial_.output = {.writer = &counter_};
}

void SliceCoder::CopyTrialModels(int first, int count) {
  std::copy_n(encoder_.contexts.begin() + first, count, trial_.contexts.begin() + first);
}

uint32_t SliceCoder::TrialBits() const {
  return static_cast<uint32_t>(cabac_ ? CabacBitsWritten(trial_) : counter_.BitsWritten());
}

}  // namespace jvt
