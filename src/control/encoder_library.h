// The encoder library's front: the one door through which the encoder is driven, by one thread.
//
//   JVTLibCompOpen
//   for each pass:
//     JVTLibCompBeginPass
//     JVTLibCompEncodeFrame with each picture, then without one while frames are pending
//     JVTLibCompBetweenPass
//   JVTLibCompClose
//
// A single pass needs neither of the pass routines. In multi-pass work the caller stores what each
// pass puts out, and the output pass is the caller's replay of the last of them: it codes nothing.
// No routine throws; a failed allocation is kOutOfMemory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "control/multipass/multi_pass_comp.h"
#include "core/attached.h"
#include "core/nal_units.h"
#include "encoder/comp_params.h"
#include "encoder/frame_meta_data.h"
#include "platform/result.h"

namespace jvt {

struct InstanceComp;

// An open encoder, or null. Destroying it closes the encoder.
using CompHandle = Attached<InstanceComp>;

// Checks `params`, writes into them the profile, the level and what these and the core change, and
// opens an encoder with a copy. `frame_count` is the length of the sequence; only multi-pass work
// needs it. After a failure `instance` is null.
Result JVTLibCompOpen(uint32_t frame_count, compParams& params, CompHandle& instance);

// Closes the encoder, if one is open, and leaves `instance` null.
void JVTLibCompClose(CompHandle& instance);

inline bool JVTLibCompIsOpen(const CompHandle& instance) { return instance != nullptr; }

// One picture in packed 4:2:2 (bytes Cb, Y0, Cr, Y1), whose chroma is read from the even rows.
struct SourcePicture {
  static constexpr uint32_t kFormat2vuy = 0x32767579;  // The host's code, '2vuy'.

  const uint8_t* baseAddress = nullptr;  // Read during the encode call only.
  ptrdiff_t rowBytes = 0;
  uint32_t pixelFormat = kFormat2vuy;
  // The pixels to read: the picture, and at most its extension to whole macroblocks. Short of
  // that, the extension is filled with constant samples.
  int width = 0;
  int height = 0;
  bool forceAnchor = false;     // Not to be a B picture.
  int32_t displayDuration = 0;  // Host time units; both come back in the FrameMetaData.
  int32_t displayTime = 0;
  // 0 for the first picture of a pass, then 1, 2, ... In a single pass, a picture that does not
  // follow on from the last becomes an IDR picture.
  uint32_t displayIndex = 0;
};

// What an encode call puts out: no picture or one, in coding order.
//
// Before each call of an analysis pass after the first, the caller fills `buffer`, `size` and
// `metaData` with what the pass before stored for the next picture in coding order. They stay as
// they are if that picture is kept.
struct EncodeOutput {
  std::span<uint8_t> buffer;  // The caller's; JVTLibCompMaxFrameBytes says how large.
  size_t size = 0;            // 0 also for the pictures of a pass that only analyses them.
  std::optional<FrameMetaData> metaData;  // Present when a picture came out.
  bool reused = false;                    // The picture is kept from the pass before.
  bool framesPending = false;             // Pictures that went in have not come out yet.

  std::span<uint8_t> Bytes() const { return buffer.first(size); }
};

// The most bytes that one coded picture can take in `framing`, whatever the source: a buffer of
// this size never refuses a picture for its size. With 1- and 2-byte length prefixes a unit longer
// than its prefix can state is still refused (kParamErr), whatever the buffer. kRaw is no framing
// for pictures; it gives their bare units.
size_t JVTLibCompMaxFrameBytes(const InstanceComp& instance, NalFraming framing);

// Takes a picture with its rate record, or neither to drain the encoder; more pictures may follow a
// drain. Output lags input by the look-ahead and the B pictures.
//
// kParamErr: a picture of the wrong size, format or index, or one in the output pass; a picture
// that is to be kept and was not supplied; output that does not fit `buffer` or a length prefix.
// kFailed: a framing that pictures cannot have. kBadData: too many slices in the rate record.
// After any failure there is no picture in `output`, and `framesPending` is still right.
Result JVTLibCompEncodeFrame(InstanceComp& instance, const rateParams* rate,
                             const SourcePicture* source, NalFraming framing, EncodeOutput& output);

enum class MetaDataSelector : uint32_t {
  kPoc = 0,
  kIdrFlag = 1,
  kSyncFlag = 2,
  kNonIdrIntraFlag = 3,
  kBFlag = 4,
  kReferenceFlag = 5,
  kDisplayDuration = 6,
  kDisplayTime = 7,
  kFrameBits = 8,
  kQp = 9,
  kPictureQp = 10,
  kMaskingStrength = 11,
  kDisplayIndex = 12,
  kFrameFlags = 14,
  kSliceType = 15,
};

// kParamErr, with `value` unchanged, for a selector that names no field.
Result JVTLibCompGetFrameMetaData(const FrameMetaData& meta_data, MetaDataSelector selector,
                                  int32_t& value);

// Enough for either parameter set.
inline constexpr size_t kMaxParameterSetBytes = 256;

// The parameter sets of the pictures that the latest coding pass put out. Each writes its unit into
// `buffer` and narrows `buffer` to it (to nothing after a failure). The framing is kStartCodes or
// kRaw; for the PPS, kLength4 stands for kStartCodes. Any other is kFailed.
Result JVTLibCompGetSPS(const InstanceComp& instance, NalFraming framing,
                        std::span<uint8_t>& buffer);
Result JVTLibCompGetPPS(const InstanceComp& instance, NalFraming framing,
                        std::span<uint8_t>& buffer);

// Of the pass that runs, or is to run next.
PassKind JVTLibCompGetPassKind(const InstanceComp& instance);

// Makes the coming pass the output pass. kFailed for a single-pass instance; kParamErr if the
// latest pass has not coded the whole sequence, so that there is nothing to put out.
Result JVTLibCompSetFinalPass(InstanceComp& instance);

// Prints and returns the passes that are left. kFailed for a single-pass instance.
Result JVTLibCompGetProgressStatus(const InstanceComp& instance, ProgressStatus& status);

// Begins a pass of the kind that JVTLibCompGetPassKind reports, or begins it again. After a failure
// no picture is taken until a pass has been begun.
Result JVTLibCompBeginPass(InstanceComp& instance);

// Decides the next pass, whose kind JVTLibCompGetPassKind then reports. kParamErr if the pass did
// not have the whole sequence. Does nothing for a single-pass instance or after the output pass.
Result JVTLibCompBetweenPass(InstanceComp& instance);

}  // namespace jvt
