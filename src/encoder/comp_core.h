// The encoder engine: it takes frames in display order, each with its type settled, and codes them
// one at a time in coding order. A core serves one pass, and is driven by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/frame_pool.h"
#include "core/nal_units.h"
#include "core/picture_statistics.h"
#include "core/store/ref_store.h"
#include "encoder/comp_params.h"
#include "encoder/decision/mb_class_map.h"
#include "encoder/frame_meta_data.h"
#include "encoder/frame_size_limit.h"
#include "encoder/intra_refresh.h"
#include "encoder/rate_seam.h"
#include "encoder/slice_feedback.h"
#include "encoder/slice_jobs.h"
#include "encoder/stream_parameters.h"
#include "encoder/warm_caches.h"
#include "platform/thread_pool.h"
#include "recon/deblock/loop_filter.h"

namespace jvt {

struct CompCore {
  // Throws std::bad_alloc; CompNew is the way to make one.
  explicit CompCore(const compParams& parameters);
  ~CompCore() { ThreadPoolDestroy(threadPool); }

  const compParams params;
  const std::optional<Palaver1x4Config> subFrames;
  StreamParameters stream;

  std::unique_ptr<ThreadPool> threadPool;
  SliceContextPool sliceContextPool;
  SliceJobTable sliceJobTable;

  FreeFrameList frameList;  // The caller takes its source frames from here.
  RefStore refStore;
  WarmCaches warmCaches;
  std::unique_ptr<LoopFilterContext> loopFilterContext;
  MbClassMap mbClassMap;

  std::unique_ptr<RateControl> rcState;  // Null: the QPs are fixed or planned.
  LastQps lastQps;
  FrameSizeLimit frameSizeLimit;
  IntraRefreshPositions intraRefreshPos;
  SliceFeedback sliceFeedback;  // The caller sets it before each picture.
  uint32_t frameFlags = 0;      // Gathered for the next P picture.

  // The picture being coded, or last coded.
  Frame* currentFrame = nullptr;
  int pictureQp = 0;
  int idrPoc = 0;              // Of its IDR picture; the stream counts from there.
  bool referenceLost = false;  // A reference picture since then has failed.

  std::unique_ptr<Frame> psnrFrame;  // The source, which the reconstruction overwrites.
  PsnrTotals psnrTotals;
};

bool IsRateControlOn(const compParams& params);

// Builds a core, and writes back into `params` the reference count and the key-frame periods that
// it settles on. Without a factory there is no rate control.
Result CompNew(compParams& params, RateControlFactory make_rate_control,
               std::unique_ptr<CompCore>& core);

// Frees the core and all that it owns; a null core is left as it is.
void CompDispose(std::unique_ptr<CompCore>& core);

// A free frame of the core's pool, with nothing left of its last picture; null if none can be had.
Frame* CompGetFreeFrame(CompCore& core);

// Takes a frame that has its samples, display index, analysis and type. Null is ignored.
Result CompAddFrame(CompCore& core, Frame* frame);

enum class FrameStatus {
  kNoneReady = 0,
  kTaken = 2,  // Coded, or only described if the request is precompOnly.
  kKept = 4,   // The plan keeps what the pass before made of it.
};

struct CompFrameRequest {
  QpPlan* qpPlan = nullptr;
  uint32_t flags = 0;  // Handed back with the next P picture, which any flag makes all intra.
  int slices = 1;
  uint32_t limitFrameSizeInBits = 0;  // As in compParams.
  bool precompOnly = false;
  bool allowSkipEncoding = false;
};

// Reused from picture to picture; its views hold until the next call.
struct CompFrameResult {
  FrameStatus status = FrameStatus::kNoneReady;
  bool coded = false;
  std::vector<uint8_t> taggedSlices;  // The picture in NalFraming::kTaggedSlices.
  NalUnitList nalUnits;               // The slices within it, unescaped.
  uint64_t cabacBins = 0;             // Of all its slices; 0 with CAVLC.
  FrameMetaData meta;
};

// Codes the next frame in coding order, if one is ready. A frame that fails is gone; if it was a
// reference, so is every picture up to the next IDR picture (kBadData).
Result CompEncodeFrame(CompCore& core, const CompFrameRequest& request, CompFrameResult& result);

// Each writes one unescaped NAL unit into `buffer` and narrows `buffer` to it; kParamErr if it does
// not fit.
Result CompGetSPS(const CompCore& core, std::span<uint8_t>& buffer);
Result CompGetPPS(const CompCore& core, std::span<uint8_t>& buffer);
Result CompGetBufferingPeriodSEI(const CompCore& core, std::span<uint8_t>& buffer);

}  // namespace jvt
