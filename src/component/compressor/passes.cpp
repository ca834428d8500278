/*
 * Brackets the frames of a pass and decides which pass follows. JVTCompProcessBetweenPasses
 * answers the mode flags, JVTCompBeginPass readies the encoder and restarts the counters, and
 * JVTCompEndPass flushes what is left. While isCountingPass is set, beginning and ending a pass
 * leave the encoder alone and only the number of frames matters, until ModeAfterCounting ends that
 * phase. From then on the encoder's pass kind chooses the path.
 */
#include "component/compressor/passes.h"

#include <utility>

#include "component/compressor/pipeline.h"
#include "component/compressor/session.h"
#include "lumivex/image_codec.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

using lumivex::kPassEmitsFrames;
using lumivex::kPassNeedsNoPixels;
using lumivex::kPassNotReadyToEmit;
using lumivex::kPassReadsStorage;
using lumivex::kPassWritesStorage;

constexpr uint32_t kCountingMode = kPassNotReadyToEmit | kPassWritesStorage | kPassNeedsNoPixels;
constexpr uint32_t kAnalysisMode = kPassNotReadyToEmit | kPassWritesStorage | kPassReadsStorage;
constexpr uint32_t kSinglePassMode = kPassEmitsFrames | kPassWritesStorage | kPassReadsStorage;
constexpr uint32_t kOutputMode = kPassEmitsFrames | kPassReadsStorage | kPassNeedsNoPixels;
static_assert(kCountingMode == 22 && kAnalysisMode == 28 && kSinglePassMode == 13 &&
              kOutputMode == 11);

constexpr int kMaxFlushCalls = 255;

Result BeginMultiPass(CompGlob& glob, uint32_t mode) {
  if (glob.multiPassStorage == nullptr) return Result::kParamErr;
  // Set before the pass begins, so that the kind read further down already reflects it.
  if (mode & kPassEmitsFrames) JVT_TRY(JVTLibCompSetFinalPass(*glob.encoder));
  JVT_TRY(JVTLibCompBeginPass(*glob.encoder));
  glob.queue.Clear();  // What a pass that was never ended has left.
  // Both restart with each multi-pass pass, since the storage is keyed by a picture's place
  // counted from 0.
  glob.framesSubmitted = glob.multiPassFrameIndex = 0;
  // The parameter sets change from pass to pass.
  if (JVTLibCompGetPassKind(*glob.encoder) == PassKind::kOutput)
    JVT_TRY(BuildDescriptionAvcC(glob));

  ProgressStatus status;
  JVT_TRY(JVTLibCompGetProgressStatus(*glob.encoder, status));
  glob.progressRatio = ComputeProgressRatio(status);
  return Result::kOk;
}

Result BeginSinglePass(CompGlob& glob) {
  JVT_TRY(JVTLibCompBeginPass(*glob.encoder));
  glob.framesSubmitted = 0;
  glob.progressRatio = 1;
  return Result::kOk;
}

uint32_t ModeAfterCounting(CompGlob& glob) {
  const uint32_t count = glob.settings.numberOfFramesToEncode;
  // A number from the settings makes counting unnecessary, and once a counting pass has run, even
  // a count of 0 moves on to analysis.
  if (count == 0 && !glob.countingPassRan) {
    Diagnose("{JVTCompProcessBetweenPasses} telling hub we don't need to decode source frames\n");
    return kCountingMode;
  }
  Diagnose("{JVTCompProcessBetweenPasses} just done with counting pass: %ld frames\n", long{count});
  glob.isCountingPass = false;
  return kAnalysisMode;
}

uint32_t ModeOf(PassKind kind) {
  if (kind == PassKind::kSingle) return kSinglePassMode;
  // Taking the flag out turns 28 into 12: the pass still reads and writes the storage, but is no
  // longer marked as not ready to emit.
  return kind == PassKind::kOutput ? kOutputMode : kAnalysisMode & ~kPassNotReadyToEmit;
}

Result DecideNextPass(CompGlob& glob, uint32_t& mode) {
  if (glob.isCountingPass) {
    mode = ModeAfterCounting(glob);
  } else if (JVTLibCompIsOpen(glob.encoder)) {
    Diagnose("{JVTCompProcessBetweenPasses} it was a real encoding pass\n");
    // The kind is read after this call, because the flags describe the pass to come.
    JVT_TRY(JVTLibCompBetweenPass(*glob.encoder));
    mode = ModeOf(JVTLibCompGetPassKind(*glob.encoder));
  } else {
    Diagnose("{JVTCompProcessBetweenPasses} nothing is initilized yet, but i'm still get called\n");
    mode = kAnalysisMode;
  }
  return Result::kOk;
}

}  // namespace

float ComputeProgressRatio(const ProgressStatus& status) {
  const std::pair<float, int> passes[] = {
      {ProgressStatus::kPrepassWeight, status.nPrepassLeft},
      {ProgressStatus::kNormalFastPassWeight, status.nNormalFastPassLeft},
      {ProgressStatus::kNormalSlowPassWeight, status.nNormalSlowPassLeft},
      {ProgressStatus::kOutputPassWeight, status.nOutputPassLeft}};
  // `next` keeps the weight of the first kind in the list that has passes left. With weights of,
  // say, 0.5 for two slow passes and 0.1 for one output pass, the total is 1.1 and the answer 0.5
  // / 1.1, about 0.45. With nothing left the answer is 1, which also avoids dividing by zero.
  float total = 0, next = 0;
  for (const auto& [weight, left] : passes) {
    total += weight * left;
    if (next == 0 && left > 0) next = weight;
  }
  return total == 0 ? 1 : next / total;
}

Result JVTCompBeginPass(CompGlob& glob, uint32_t mode, uint32_t /*flags*/,
                        lumivex::MultiPassStorage* storage) {
  Diagnose("{JVTCompBeginPass} begin a pass\n");
  if (glob.isCountingPass) {
    glob.countingPassRan = true;
    // JVTCompEncodeFrame raises this by one for each frame of the counting pass, and
    // ModeAfterCounting reads it afterwards.
    glob.settings.numberOfFramesToEncode = 0;
    glob.progressRatio = ProgressStatus::kCountingPassWeight;
    return Result::kOk;
  }
  glob.multiPassStorage = storage;
  if (!JVTLibCompIsOpen(glob.encoder)) JVT_TRY(InitEncoder(glob));
  if (JVTLibCompGetPassKind(*glob.encoder) == PassKind::kSingle) return BeginSinglePass(glob);
  return BeginMultiPass(glob, mode);
}

Result JVTCompEndPass(CompGlob& glob) {
  Diagnose("{JVTCompEndPass}\n");
  if (glob.isCountingPass || !JVTLibCompIsOpen(glob.encoder)) return Result::kOk;
  Backlog backlog = Backlog::kPending;
  // A step puts out at most one picture, so it is repeated until no backlog is reported. The bound
  // ends the loop when the backlog does not clear, as when a stored picture awaits a frame that
  // was not sent.
  for (int calls = 0; calls < kMaxFlushCalls && backlog != Backlog::kNone; ++calls) {
    JVT_TRY(EncodeStep(glob, nullptr, backlog));
  }
  // Only a pass that emits has to tell the session of frames left without a sample.
  if (glob.PassEmitsFrames()) {
    glob.queue.DropAll(glob.session);
  } else {
    glob.queue.Clear();
  }
  if (backlog == Backlog::kNone) return Result::kOk;
  return Refuse(Result::kFailed,
                "{JVTCompEndPass} WARNING - we've flushed the encoder max number of times: %d\n",
                kMaxFlushCalls);
}

Result JVTCompProcessBetweenPasses(CompGlob& glob, lumivex::MultiPassStorage* storage, bool& done,
                                   uint32_t& next_mode) {
  Diagnose("{JVTCompProcessBetweenPasses}\n");
  glob.multiPassStorage = storage;
  const Result result = DecideNextPass(glob, next_mode);
  if (!Failed(result)) done = true;
  Diagnose("{JVTCompProcessBetweenPasses} done (%d)\n", static_cast<int>(result));
  return result;
}

}  // namespace jvt
