/*
 * Codes one slice of the current picture into its job's buffer. The QP of the first macroblock
 * goes into the slice header, and the header's deblocking values go to the loop filter; then each
 * macroblock is set up, decided, written and filed in turn. slice_qp_ and asked_qp_ carry the QP
 * from one macroblock to the next. The NAL unit, the bins and the texture bits are left in the
 * job, while the loop filter, rate control and frame size limit are fed through the shared core.
 */
#include "encoder/slice_data.h"

#include <algorithm>

#include "core/qp.h"
#include "encoder/headers/slice_header_writer.h"
#include "encoder/mb_qp.h"

namespace jvt {
namespace {

// Consecutive IDR pictures must differ in idr_pic_id.
constexpr uint32_t kIdrPicIdCount = 4;

// Filtering across the top of a sub-frame would make it depend on the one above.
DeblockMode DeblockModeFor(const CompCore& core, int first_mb) {
  const DeblockMode mode = core.params.loopFilterParmsSentJVTLib;
  if (!core.subFrames || !core.subFrames->InFirstRow(first_mb)) return mode;
  return mode == DeblockMode::kOffsets ? DeblockMode::kWithinSlicesOffsets
                                       : DeblockMode::kWithinSlices;
}

void FillDeblockingFields(DeblockMode mode, const compParams& params, SliceHeader& header) {
  const bool offsets = mode == DeblockMode::kOffsets || mode == DeblockMode::kWithinSlicesOffsets;
  const bool within =
      mode == DeblockMode::kWithinSlices || mode == DeblockMode::kWithinSlicesOffsets;
  const DeblockIdc idc = mode == DeblockMode::kDisabled ? DeblockIdc::kOff
                         : within                       ? DeblockIdc::kInsideSlice
                                                        : DeblockIdc::kAllEdges;
  // The offsets go out as zero in the modes without them, even when the parameters hold other
  // values.
  header.disable_deblocking_filter_idc = static_cast<int>(idc);
  header.slice_alpha_c0_offset_div2 = offsets ? params.alphaC0OffsetDiv2 : 0;
  header.slice_beta_offset_div2 = offsets ? params.betaOffsetDiv2 : 0;
}

SliceHeader FillSliceHeader(const CompCore& core, int first_mb, int slice_qp) {
  const SeqParamSet& sps = core.stream.sps;
  const PicParamSet& pps = core.stream.pps;
  const PixInfo& info = core.currentFrame->pixInfo;
  SliceHeader header;
  header.nal_ref_idc = info.isReference;
  header.nal_unit_type = info.isIdr ? NalUnitType::kIdrSlice : NalUnitType::kSlice;
  header.first_mb_in_slice = first_mb;
  header.slice_type = static_cast<int>(info.sliceType);
  header.pic_parameter_set_id = pps.pic_parameter_set_id;
  // The mask works as a modulo because MaxFrameNum is a power of two: with 16, a frameNumWrap of
  // 18 gives 2, and -1 gives 15.
  header.frame_num = info.frameNumWrap & (sps.MaxFrameNum() - 1);
  header.idr_pic_id = static_cast<int>(core.currentFrame->encoder->displayIndex % kIdrPicIdCount);
  // Counted from the IDR picture and wrapped in the same way: 2 before it, with a maximum of 16,
  // gives 14.
  header.pic_order_cnt_lsb = (info.poc - core.idrPoc) & (sps.MaxPicOrderCntLsb() - 1);
  header.direct_spatial_mv_pred_flag = core.params.direct_spatial_mv_pred_flag;
  for (int list = 0; list < RefListCount(info.sliceType); ++list) {
    header.num_ref_idx_active_minus1[list] = core.refStore.refLists.activeSize[list] - 1;
    // One list that differs from the PPS is enough to set the flag. With an activeSize of 2
    // against a PPS value of 0, 1 differs from 0 and the flag is set.
    header.num_ref_idx_active_override_flag |=
        header.num_ref_idx_active_minus1[list] != pps.num_ref_idx_active_minus1[list];
  }
  // The decoder adds this to the PPS's initial QP: for a slice QP of 30 and pic_init_qp_minus26 of
  // 2, it is 30 - 28 = 2.
  header.slice_qp_delta = slice_qp - (pps.pic_init_qp_minus26 + 26);
  FillDeblockingFields(DeblockModeFor(core, first_mb), core.params, header);
  return header;
}

// A macroblock that codes no mb_qp_delta has the QP of the one before it.
bool CodesQpDelta(const MbTypeInfo& type) {
  return !IsSkip(type.mbClass) &&
         (type.IsIntra16x16() || type.CodedBlockPatternLuma || type.CodedBlockPatternChroma);
}

// Serves a single slice. It writes to the context throughout, so slices that are coded at the same
// time need a context each.
class SliceEncoder {
 public:
  SliceEncoder(CompCore& core, SliceEncoderContext& context, SliceJob& job)
      : core_(core),
        context_(context),
        job_(job),
        frame_(*core.currentFrame),
        mb_(context.mb),
        mb_rate_control_(core.rcState && core.rcState->ControlsMacroblocks() ? core.rcState.get()
                                                                             : nullptr),
        slice_qp_(core.pictureQp),
        asked_qp_(core.pictureQp) {}

  Result Run() {
    // ChooseMbQp may return asked_qp_, which is still the picture's QP here. RequestForMb asks
    // again for this first macroblock, so a controller's ComputeMbQp is called twice for it before
    // its UpdateMb.
    asked_qp_ = slice_qp_ = ChooseMbQp(job_.mbs.firstMb);
    const SliceHeader header = FillSliceHeader(core_, job_.mbs.firstMb, slice_qp_);
    BitWriter writer;
    InitBitWriter({job_.out.get(), job_.capacity}, writer);
    JVT_TRY(PushSliceHeader(header, core_.stream.sps, core_.stream.pps, writer));
    // Takes the values from the header, not from the parameters, so that the filter does what the
    // decoder will do. They are filed under job_.index, by which LoopFilterNoteMb later ties each
    // macroblock to them.
    JVT_TRY(LoopFilterStoreSliceParams(
        *core_.loopFilterContext, job_.index, header.disable_deblocking_filter_idc,
        header.slice_alpha_c0_offset_div2, header.slice_beta_offset_div2));
    SetUpContext(header);
    return EncodeSliceData(writer);
  }

 private:
  int ChooseMbQp(int mb_addr) const {
    if (mb_rate_control_) return ClipQp(mb_rate_control_->ComputeMbQp(mb_addr));
    if (!core_.params.modMbQp) return asked_qp_;
    return GetMbQp(frame_.encoder->precompAnalysis, core_.pictureQp, mb_addr);
  }

  void SetUpContext(const SliceHeader& header) {
    const BufMgtRefLists& lists = core_.refStore.refLists;
    SetMbContextFrame(frame_, mb_);
    CopySlicePredParams(core_.stream.pps, header, mb_);
    mb_.direct_8x8_inference_flag = core_.stream.sps.direct_8x8_inference_flag;
    mb_.refList = lists.refFrameList;
    mb_.numRefActive = lists.activeSize;
    mb_.mbRecordGrid = core_.loopFilterContext->mbRecordGrid.data();
    // BuildRefIdMaps gets the reference lists through mb_ alone, so they must be assigned before
    // it.
    BuildRefIdMaps(mb_);
    ResetModeCandidates(job_.request, core_.mbClassMap, mb_, *context_.mdState);
  }

  Result EncodeSliceData(const BitWriter& writer) {
    SliceCoder coder(writer, mb_, slice_qp_);
    job_.textureBits = 0;
    for (SetMbAddress(job_.mbs.firstMb, mb_); mb_.mbAddr < job_.mbs.EndMb(); NextMbAddress(mb_)) {
      SetUpMb();
      // Must come before DecideMbMode, whose trials start from the coder's state.
      coder.BeginMb();
      const MbRequest request = RequestForMb();
      DecideMbMode(request, coder, *context_.mdState, mb_);
      // WriteMb runs before the body of FinishMb, which therefore sees the macroblock as written.
      FinishMb(request, coder.WriteMb(mb_));
    }
    job_.nalUnit = coder.Finish();
    // Read after Finish, which still codes the bin that ends the slice.
    job_.cabacBins = coder.CabacBins();
    return job_.nalUnit.empty() ? Result::kFailed : Result::kOk;
  }

  void SetUpMb() {
    const int width = mb_.PicWidthInMbs;
    mb_.nbCur = &context_.undecidedMb;
    context_.neighbourRow.SetUpMbNeighbours(job_.mbs.firstMb, mb_);
    // True if the whole ring of neighbours has addresses within the slice. With a width of 10 and
    // macroblocks 0 to 39 it holds from 11 to 28: 11 has 0 above to its left, and 28 has 39 below
    // to its right. Columns at the picture's sides are not ruled out; 20 passes too.
    mb_.sliceInterior =
        mb_.mbAddr > job_.mbs.firstMb + width && mb_.mbAddr < job_.mbs.EndMb() - 1 - width;
    if (core_.subFrames) mb_.subFrame = core_.subFrames->BoundsAt(mb_.mbAddr);
  }

  MbRequest RequestForMb() const {
    const int qp = ChooseMbQp(mb_.mbAddr);
    const bool may_refresh = mb_.sliceType == SliceType::kP && !frame_.encoder->isSkipped;
    // Once the frame has exceeded its limit, the QP doubles. Where asked_qp_ is the source, the
    // doubled value is doubled again after each macroblock that codes an mb_qp_delta: 10 gives 20,
    // then 40, then whatever ClipQp allows.
    return {.qp = core_.frameSizeLimit.Exceeded() ? ClipQp(2 * qp) : qp,
            .previousQp = slice_qp_,
            .refresh =
                may_refresh && core_.intraRefreshPos.Refreshes(job_.mbs, job_.index, mb_.mbAddr)};
  }

  // Files what later macroblocks, the loop filter and rate control need of a written macroblock.
  // Each of them sees the QP as coded; but a rise that CAVLC's levels needed is not asked for
  // again.
  void FinishMb(const MbRequest& request, MbBits bits) {
    const MbTypeInfo& type = *mb_.typeInfo;
    // If 30 was asked for and CAVLC needed 32, qpRise is 2. With an mb_qp_delta coded, the next
    // delta counts from 32, while asked_qp_ stays at 30.
    bits.qpRise = type.QPY - request.qp;
    if (CodesQpDelta(type)) {
      slice_qp_ = type.QPY;
      asked_qp_ = request.qp;
    }
    context_.neighbourRow.FinishMb(mb_, context_.index);

    LoopFilterContext& filter = *core_.loopFilterContext;
    // Nothing is written for a skipped macroblock but its skip signal, so totalCoeff may still
    // hold the counts of a rejected trial.
    if (!IsSkip(type.mbClass)) LoopFilterSetMbMask(filter, mb_.mbX, mb_.mbY, mb_.nbCur->totalCoeff);
    // Gets slice_qp_ rather than type.QPY: after a macroblock at 30, one that asked for 34 but
    // coded no mb_qp_delta is filtered at 30, as in the decoder.
    LoopFilterNoteMb(filter, mb_.mbAddr, job_.index, slice_qp_,
                     GetChromaQp(slice_qp_, mb_.chroma_qp_index_offset));

    if (mb_rate_control_) mb_rate_control_->UpdateMb(mb_.mbAddr, bits);
    job_.textureBits += bits.texture;
    // The next RequestForMb tests this total, so an overrun raises the QP from the following
    // macroblock on.
    core_.frameSizeLimit.Spend(bits.total);
  }

  CompCore& core_;
  SliceEncoderContext& context_;
  SliceJob& job_;
  Frame& frame_;
  EncoderMbContext& mb_;
  RateControl* const mb_rate_control_;  // Null unless it chooses every macroblock's QP.
  int slice_qp_;                        // Of the latest macroblock.
  // What the latest macroblock that coded an mb_qp_delta asked for; the next asks for it too,
  // unless a controller or modMbQp chooses.
  int asked_qp_;
};

}  // namespace

Result EncodeSlice(CompCore& core, SliceEncoderContext& context, SliceJob& job) {
  return SliceEncoder(core, context, job).Run();
}

}  // namespace jvt
