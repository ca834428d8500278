/*
 * Decodes one slice, macroblock by macroblock, in a context borrowed from the calling thread.
 * DecodeSliceData loads the slice's parameters into the context, then runs the CAVLC or the CABAC
 * loop. Both loops take a macroblock through BeginMb, then decoding as skipped or coded, then
 * FinishMb, which moves to the next address. The running QP is carried from one macroblock to the
 * next, so they must be decoded in order.
 */
#include "decoder/slice_data.h"

#include <algorithm>

#include "core/prefetch.h"
#include "core/qp.h"
#include "decoder/entropy/macroblock_parser.h"
#include "decoder/mb_reconstruction.h"
#include "decoder/motion_derivation.h"
#include "decoder/slice_weights.h"

namespace jvt {
namespace {

class MbLoop {
 public:
  MbLoop(const SliceDecodeJob& job, SliceDecoderContext& context, LoopFilterContext& loop_filter)
      : job_(job),
        context_(context),
        mb_(context.mb),
        reader_(context.bitReader),
        loop_filter_(loop_filter),
        qp_(26 + job.pps.pic_init_qp_minus26 + job.header.slice_qp_delta),
        chroma_qp_(GetChromaQp(qp_, mb_.chroma_qp_index_offset)) {}

  Result RunCavlc();
  Result RunCabac();

  bool InterSeen() const { return inter_seen_; }
  bool ParsedSeen() const { return parsed_seen_; }

 private:
  // True once the macroblock just finished was the last of the range, since FinishMb has already
  // moved the address on.
  bool AtEndOfRange() const { return mb_.mbAddr == job_.endMb; }
  // For a slice whose data goes on at the end of its range. Into the next slice that is damage,
  // though the macroblocks up to there stand; past the end of the picture the rest is ignored.
  Result GoesOnPastRange() const {
    return job_.endMb < job_.sps->PicSizeInMbs() ? Result::kBadData : Result::kOk;
  }
  bool DataRanOut() const {
    return mb_.entropy_coding_mode_flag ? CabacDataRanOut(context_.cabac) : reader_.PassedStopBit();
  }

  void BeginMb();
  void DecodeSkippedMb();
  Result DecodeCodedMb();
  void FinishMb(int filter_qp, int filter_chroma_qp);

  const SliceDecodeJob& job_;
  SliceDecoderContext& context_;
  MbContext& mb_;
  BitReader& reader_;
  LoopFilterContext& loop_filter_;
  int qp_;
  int chroma_qp_;  // Of qp_: it changes only with qp_, which most macroblocks keep.
  bool inter_seen_ = false;
  bool parsed_seen_ = false;
};

Result MbLoop::RunCavlc() {
  do {
    if (!IsIntraSlice(mb_.sliceType)) {
      const uint32_t mb_skip_run = ReadMbSkipRun(reader_);
      // Tested before the run is used, so that a count read from beyond the data writes no
      // macroblocks.
      if (DataRanOut()) return Result::kBadData;
      for (uint32_t run = mb_skip_run; run > 0; --run) {
        BeginMb();
        DecodeSkippedMb();
        if (AtEndOfRange()) {
          // The skip run itself may cross the end of the range. With endMb 99, a run of 3 that
          // starts at 97 gets there with `run` at 2, so one skip is left over.
          return run > 1 || reader_.MoreRbspData() ? GoesOnPastRange() : Result::kOk;
        }
      }
      // A slice may end with a skip run. After a run of 0 a coded macroblock has to follow, so
      // there is nothing to test.
      if (mb_skip_run > 0 && !reader_.MoreRbspData()) return Result::kOk;
    }
    BeginMb();
    JVT_TRY(DecodeCodedMb());
    // Comes before the range test, so a slice that ends exactly at endMb is whole.
    if (!reader_.MoreRbspData()) return Result::kOk;
  } while (!AtEndOfRange());
  return GoesOnPastRange();
}

Result MbLoop::RunCabac() {
  CabacDecoder& cabac = context_.cabac;
  CabacStartDecoder(cabac, reader_);
  // The contexts depend on the slice's initial QP, which qp_ still holds because no macroblock has
  // changed it yet.
  CabacInitContexts(cabac.contexts, mb_.sliceType, job_.header.cabac_init_idc, qp_);
  do {
    BeginMb();
    if (!IsIntraSlice(mb_.sliceType) && CabacReadSkipFlag(cabac, mb_)) {
      if (DataRanOut()) return Result::kBadData;
      DecodeSkippedMb();
    } else {
      JVT_TRY(DecodeCodedMb());
    }
    if (CabacReadEndOfSlice(cabac)) return Result::kOk;
  } while (!AtEndOfRange());
  return GoesOnPastRange();
}

inline void MbLoop::BeginMb() {
  constexpr int kAhead = 2 * kCacheAlignment;
  const int stride = mb_.Picture().stride;
  PrefetchMbRows<kMbSize>(mb_.MbLuma() + kAhead, stride, mb_.mbX);
  PrefetchMbRows<kMbChromaRows>(mb_.MbChroma() + kAhead, stride, mb_.mbX);
  // Has to be done before parsing: the CABAC context of the skip flag, for one, depends on the
  // left and upper neighbours.
  context_.neighbourRow.SetUpMbNeighbours(job_.header.first_mb_in_slice, mb_);
}

// A skipped macroblock carries no mb_qp_delta, so it is filtered at the running QP.
void MbLoop::DecodeSkippedMb() {
  inter_seen_ = true;
  SetSkipMbPrediction(mb_);
  DeriveMbMotion(mb_);
  ReconSkippedMb(mb_);
  FinishMb(qp_, chroma_qp_);
}

Result MbLoop::DecodeCodedMb() {
  JVT_TRY(ParseMacroblock(reader_, context_.cabac, mb_));
  // Parsing has not touched the picture yet, so returning here leaves the macroblock undone and
  // the address still on it.
  if (DataRanOut()) return Result::kBadData;
  parsed_seen_ = true;

  MbTypeInfo& type = context_.typeInfo;
  if (type.mb_qp_delta != 0) {
    // The QP wraps within its 52 values: 50 with a delta of 5 becomes 107 % 52 = 3. Adding
    // kQpCount keeps the dividend from going negative: 2 with a delta of -5 becomes 49.
    qp_ = (qp_ + type.mb_qp_delta + kQpCount) % kQpCount;
    chroma_qp_ = GetChromaQp(qp_, mb_.chroma_qp_index_offset);
  }
  // Stored even when the delta is 0, because dequantization takes its QP from here.
  type.QPY = static_cast<uint8_t>(qp_);

  if (!IsIntra(type.mbClass)) {
    inter_seen_ = true;
    DeriveMbMotion(mb_);
    if (ReconCodedInterMb(mb_, *context_.residual)) {
      // Intra macroblocks need no such mask: H.264 filters their edges strongly whatever their
      // coefficients.
      LoopFilterSetMbMask(loop_filter_, mb_.mbX, mb_.mbY, context_.current.totalCoeff);
    }
  } else if (type.IsPcm()) {
    ReconPcmMb(mb_);
  } else {
    ReconIntraMb(mb_, *context_.residual);
  }
  // I_PCM is filtered as if at QP 0, but the slice's running QP goes on unchanged (H.264 8.7.2.2).
  if (type.IsPcm()) {
    FinishMb(0, GetChromaQp(0, mb_.chroma_qp_index_offset));
  } else {
    FinishMb(qp_, chroma_qp_);
  }
  return Result::kOk;
}

inline void MbLoop::FinishMb(int filter_qp, int filter_chroma_qp) {
  context_.neighbourRow.FinishMb(mb_, context_.index);
  LoopFilterNoteMb(loop_filter_, mb_.mbAddr, job_.sliceIndex, filter_qp, filter_chroma_qp);
  // Must come last, as the loop filter is told the address of the macroblock just done.
  NextMbAddress(mb_);
}

}  // namespace

Result DecodeSliceData(SliceDecodeJob& job, SliceDecoderContext& context,
                       LoopFilterContext& loop_filter) {
  MbContext& mb = context.mb;
  context.bitReader = job.reader;
  mb.direct_8x8_inference_flag = job.sps->direct_8x8_inference_flag;
  CopySlicePredParams(job.pps, job.header, mb);
  SetupWeightedPrediction(job.pps, job.header, mb, context.weights);
  SetMbAddress(job.header.first_mb_in_slice, mb);

  MbLoop loop(job, context, loop_filter);
  const Result result = mb.entropy_coding_mode_flag ? loop.RunCabac() : loop.RunCavlc();
  // Set on failure too. It is then the address of the macroblock that failed, from which SlicePlan
  // counts the range as uncovered.
  job.nextMb = mb.mbAddr;
  JVT_TRY(result);
  job.refreshed = !loop.InterSeen();
  job.skipped = !loop.ParsedSeen();
  return Result::kOk;
}

}  // namespace jvt
