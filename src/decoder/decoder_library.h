// The decoder library: samples in, packed 4:2:2 pictures out.
//
// An instance is used by one thread at a time. Every call returns with its work done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/nal_units.h"
#include "core/packed_422.h"
#include "decoder/output_geometry.h"
#include "platform/result.h"

namespace jvt {

struct InstanceDeco;

// Destroys an instance; null is ignored.
void JVTLibDecoClose(InstanceDeco* instance);

struct InstanceDecoCloser {
  void operator()(InstanceDeco* instance) const { JVTLibDecoClose(instance); }
};
using InstanceDecoPtr = std::unique_ptr<InstanceDeco, InstanceDecoCloser>;

// The decoder's option word, read once at open. Other bits are ignored.
using DecoOptions = uint32_t;
inline constexpr DecoOptions kDecoOptionReportRefreshed = 0x4;
inline constexpr DecoOptions kDecoOptionReportSkipped = 0x8;

constexpr void SetReportRefreshedSlices(DecoOptions& options) {
  options |= kDecoOptionReportRefreshed;
}
constexpr void SetReportSkippedSlices(DecoOptions& options) { options |= kDecoOptionReportSkipped; }

// Creates an instance from one SPS and one PPS NAL unit (unescaped, header byte first; an empty one
// is not stored). The SPS fixes the picture size for good. `thread_count` 0 means one thread per
// processor. On failure `instance` is null and the result is a parser's or kOutOfMemory.
Result JVTLibDecoOpen(std::span<const uint8_t> sps, std::span<const uint8_t> pps, int thread_count,
                      DecoOptions options, InstanceDecoPtr& instance);

// Stores the parameter sets of a sample, then decodes its slices as one picture, which is known by
// `picture_id` from then on. A PPS does not change under the slices that precede it. The sample is
// unescaped in place.
// kFailed for a framing that the decoder does not take, or kOutOfMemory.
// Otherwise kOk whatever happens: a sample that cannot be decoded yields no picture, or a concealed
// one.
Result JVTLibDecoPushSample(InstanceDeco& instance, uint32_t picture_id, NalFraming framing,
                            std::span<uint8_t> sample);

struct PeekedSlice {
  int sliceType = -1;  // slice_type, 0 to 9; -1 if there is no slice or its header cannot be read.
  bool isIdr = false;
};

// Reads the header of the sample's first slice under the parameter sets stored so far, and stores
// nothing. The sample is unescaped in place, so it cannot be pushed afterwards. Fails like a push,
// and then leaves `slice` alone.
Result JVTLibDecoPeekSliceType(const InstanceDeco& instance, NalFraming framing,
                               std::span<uint8_t> sample, PeekedSlice& slice);

// Where a picture goes, as '2vuy': bytes Cb, Y0, Cr, Y1.
struct OutputPictureDesc {
  uint8_t* base = nullptr;  // Takes the whole width in macroblocks; the caller crops.
  ptrdiff_t rowBytes = 0;
  int rowCount = 0;      // Rows to write; 0 for the whole height in macroblocks.
  PictureWindow window;  // Filled in by the decoder.
};

// Takes the next picture in output order and writes it to `desc`, or drops it if `desc` is null.
// The decoder adds no delay: "next" is among the pictures pushed so far, so the caller must know
// when one is due. If none is waiting and `repeat` is set, the picture that was pushed as
// `picture_id` is written again, provided the decoder still holds it. `luma_table` may be null.
// Returns whether there was a picture.
bool JVTLibDecoCopyOutPicture(InstanceDeco& instance, uint32_t picture_id, bool repeat,
                              OutputPictureDesc* desc, const LumaTable* luma_table);

// The name by which the decompressor calls it.
inline bool JVTLibDecoGetPicture(InstanceDeco& instance, uint32_t picture_id, bool repeat,
                                 OutputPictureDesc* desc, const LumaTable* luma_table) {
  return JVTLibDecoCopyOutPicture(instance, picture_id, repeat, desc, luma_table);
}

// Describes the pictures of one SPS NAL unit (unescaped). On failure `geometry` is left alone.
Result JVTLibDecoParseSPS(std::span<const uint8_t> sps, OutputGeometry& geometry);

// first_mb_in_slice of each slice of the last started picture that was all intra (refreshed) or all
// skipped, in sample order. Empty without the option. Valid until the next push.
std::span<const uint16_t> InstanceDeco__Get_RefreshedSlices(const InstanceDeco& instance);
std::span<const uint16_t> InstanceDeco__Get_SkippedSlices(const InstanceDeco& instance);
int32_t InstanceDeco__Get_nRefreshedSlices(const InstanceDeco& instance);
int32_t InstanceDeco__Get_nSkippedSlices(const InstanceDeco& instance);

// What went wrong in all the pushes since open, none of which says so itself.
struct DecodeDamage {
  int64_t failedSlices = 0;  // Refused, doubled, broken off, or of a picture that did not start.
  int64_t concealedMbs = 0;

  constexpr bool Any() const { return failedSlices > 0 || concealedMbs > 0; }
};
DecodeDamage DamageSoFar(const InstanceDeco& instance);

}  // namespace jvt
