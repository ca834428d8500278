/*
 * Feeds a clip to an encoder core picture by picture and gathers what comes out. Each picture is
 * copied into a free frame, given its figures and type and handed over; the core is then asked to
 * code until it reports that nothing was coded. What it produced is collected at once, in coding
 * order for the stream but under the display index for samples and statistics. The round trip
 * decodes that stream and compares it with the collected reconstruction.
 */
#include "encoder/core_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "encoder/block_statistics.h"

namespace jvt::test {
namespace {

// Calls visit(sample) for the picture's samples in planar order.
template <typename Visit>
void ForEachSample(const PictureBuffer& picture, Visit visit) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) visit(picture.lumaPlane[y * picture.stride + x]);
  }
  // The two chroma components alternate within a row, so each pass starts at its own offset and
  // steps by two. One component is thus visited whole before the other.
  for (int plane = 0; plane < 2; ++plane) {
    for (int y = 0; y < picture.height / 2; ++y) {
      uint8_t* const row = picture.chromaPlane + y * picture.stride;
      for (int x = plane; x < picture.width; x += 2) visit(row[x]);
    }
  }
}

// Stands in for the look-ahead: what the core reads of its figures, roughly.
void Analyse(const PictureBuffer& picture, PrecompAnalysis& analysis) {
  uint32_t sum = 0;
  for (int mb_addr = 0; MbAnalysis & mb : analysis.mbs) {
    const uint8_t* luma =
        picture.MbLuma(mb_addr % analysis.widthInMbs, mb_addr / analysis.widthInMbs);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      // Every fourth offset is that of the first 4x4 block in an 8x8 quadrant.
      const uint8_t* block = luma + picture.blockOffset[4 * quadrant];
      mb.variance8x8[quadrant] = BlockMoments(block, picture.stride, 8).Variance(64);
    }
    // Two diagonal quadrants stand for the whole macroblock: variances of 100 and 44 give a root
    // of 12.
    mb.rootActivity = static_cast<uint16_t>(std::sqrt(mb.variance8x8[0] + mb.variance8x8[3]));
    sum += mb.rootActivity;
    ++mb_addr;
  }
  analysis.rootMeanActivity = sum / analysis.mbs.size();
}

void AppendUnit(std::span<const uint8_t> unit, std::vector<uint8_t>& stream) {
  const size_t start = stream.size();
  // Grows to the worst case, four bytes of start code included, then shrinks to what was written.
  // The start is kept as an index because growing may move the storage.
  stream.resize(start + 4 + MaxEscapedSize(unit.size()));
  stream.resize(start + WriteAnnexBNalUnit(unit, stream.data() + start));
}

void AppendParameterSets(const CompCore& core, std::vector<uint8_t>& stream) {
  for (const auto write : {CompGetSPS, CompGetPPS}) {
    uint8_t bytes[256];
    // The span goes in as the whole buffer and comes back cut to the bytes written.
    std::span<uint8_t> unit = bytes;
    ASSERT_EQ(write(core, unit), Result::kOk);
    AppendUnit(unit, stream);
  }
}

void Collect(const CompCore& core, const CompFrameResult& result, EncodedClip& encoded) {
  // Parameter sets go ahead of the slices of an IDR picture, so decoding can start there.
  if (result.meta.idrFlag) AppendParameterSets(core, encoded.stream);
  for (const auto unit : result.nalUnits) AppendUnit(unit, encoded.stream);
  const int index = static_cast<int>(result.meta.displayIndex);
  encoded.codingOrder.push_back(index);

  // The core's current frame and slice jobs describe the picture just coded, so they must be read
  // before the next one is attempted.
  const Frame& frame = *core.currentFrame;
  DecodedPicture& samples = encoded.reconstruction[index];
  samples = {.width = frame.picture.width, .height = frame.picture.height};
  ForEachSample(frame.picture, [&](uint8_t sample) { samples.planes.push_back(sample); });

  EncodedPicture& picture = encoded.pictures[index];
  picture.meta = result.meta;
  picture.cabacBins = result.cabacBins;
  for (const auto unit : result.nalUnits) picture.vclBytes += EscapedSize(unit);
  const std::span<const uint8_t> last = result.nalUnits.back();
  // A cabac_zero_word is two zero bytes, so five trailing zeros count as two words.
  picture.cabacZeroWords = static_cast<int>(last.size() - TrimTrailingZeros(last).size()) / 2;
  for (const SliceJob& job : core.sliceJobTable.jobs) {
    picture.slices.push_back({job.mbs.mbCount, job.nalUnit.size(), job.cabacBins});
  }
  for (int mb_addr = 0; mb_addr < core.stream.sps.PicSizeInMbs(); ++mb_addr) {
    const MotionRecord* motion = frame.motionRecords.MbRecords(mb_addr);
    // An intra macroblock gets an empty list, which keeps the lists indexed by macroblock address.
    const int count = frame.motionRecords.IsIntraMb(mb_addr) ? 0 : motion->mbRecordCount;
    picture.mbMotion.emplace_back(motion, motion + count);
    picture.mbClasses.push_back(frame.encoder->motionField.GetModeEntry(mb_addr).mbClass);
    picture.mbQps.push_back(core.loopFilterContext->mbs[mb_addr].mbQp);
  }
}

void CodeWhatIsReady(const EncodeJob& job, CompCore& core, EncodedClip& encoded) {
  for (CompFrameResult result;;) {
    CompFrameRequest request = {.slices = job.params.slices};
    // This also runs before the attempt that codes nothing, so the hook can see the same count
    // twice and must bear being repeated.
    if (job.beforePicture) {
      job.beforePicture(static_cast<int>(encoded.codingOrder.size()), core, request);
    }
    ASSERT_EQ(CompEncodeFrame(core, request, result), Result::kOk);
    if (!result.coded) return;
    Collect(core, result, encoded);
  }
}

}  // namespace

EncodeJob::EncodeJob(Clip source, std::string frame_types)
    : clip(std::move(source)), types(std::move(frame_types)) {
  // The clip needs at least one picture, since the first sets the size.
  params.width = clip.at(0).width;
  params.height = clip[0].height;
  params.num_non_ref_frames = 2;
  params.numberOfThreads = 1;
  params.calPSNR = false;
}

Result AddPicture(const EncodeJob& job, int index, CompCore& core) {
  Frame* const frame = CompGetFreeFrame(core);
  if (!frame) return Result::kOutOfMemory;
  const uint8_t* source = job.clip.at(index).planes.data();
  ForEachSample(frame->picture, [&](uint8_t& sample) { sample = *source++; });
  // Padding has to follow the copy, as it depends on the final samples.
  PadPictureBuffer(frame->picture);
  Analyse(frame->picture, frame->encoder->precompAnalysis);

  const char type = job.types[index];
  frame->encoder->displayIndex = index;
  frame->encoder->bitsPerSec = job.params.initialBitsPerSec;
  frame->encoder->framesPerSec = job.params.initialFramesPerSec;
  PixInfo& info = frame->pixInfo;
  info.sliceType = type == 'P' ? SliceType::kP : type == 'B' ? SliceType::kB : SliceType::kI;
  info.isIdr = type == 'I';
  info.isReference = type != 'B';
  return CompAddFrame(core, frame);
}

EncodedClip Encode(const EncodeJob& job) {
  EncodedClip encoded;
  // Sized beforehand, because a later picture in display order may be collected before an earlier
  // one.
  encoded.pictures.resize(job.types.size());
  encoded.reconstruction.resize(job.types.size());
  compParams params = job.params;
  std::unique_ptr<CompCore> core;
  EXPECT_EQ(CompNew(params, job.makeRateControl, core), Result::kOk);
  for (int index = 0; core && index < std::ssize(job.types); ++index) {
    EXPECT_EQ(AddPicture(job, index, *core), Result::kOk);
    CodeWhatIsReady(job, *core, encoded);
  }
  return encoded;
}

EncodedClip ExpectRoundTrip(const EncodeJob& job) {
  EncodedClip encoded = Encode(job);
  const DecodedStream decoded = DecodeStream(encoded.stream);
  EXPECT_TRUE(decoded.Intact());
  EXPECT_EQ(decoded.pictures.size(), job.types.size());
  for (size_t i = 0; i < std::min(decoded.pictures.size(), job.types.size()); ++i) {
    // With this option the samples of B pictures are not compared, though the pictures must still
    // decode and be counted.
    if (job.params.noLoopFiltB && job.types[i] == 'B') continue;
    EXPECT_TRUE(decoded.pictures[i].planes == encoded.reconstruction[i].planes)
        << job.types[i] << " picture " << i << " differs";
  }
  return encoded;
}

}  // namespace jvt::test
