// The picture engine: turns the slice NAL units of one sample into a picture in the reference
// store.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/frame.h"
#include "decoder/decoder_library.h"
#include "decoder/headers/parameter_set_table.h"
#include "platform/result.h"

namespace jvt {

struct RefStore;
struct DecoderEngine;

// Frees the engine and all that it owns; null is allowed.
void DestroyDecoderEngine(DecoderEngine* engine);

struct DecoderEngineDeleter {
  void operator()(DecoderEngine* engine) const { DestroyDecoderEngine(engine); }
};
using DecoderEnginePtr = std::unique_ptr<DecoderEngine, DecoderEngineDeleter>;

// The first SPS of `sets`, which must outlive the engine, fixes the picture size for good.
// `thread_count` 0 means one thread per processor. On failure (kOutOfMemory) `engine` is null.
Result CreateDecoderEngine(ParameterSetTable& sets, int thread_count, DecoOptions options,
                           DecoderEnginePtr& engine);

// Decodes the slices among `units` as one picture and conceals what they leave uncovered. The other
// units are PPSs, which apply to the slices after them. If no slice header can be read, or the
// store refuses the picture, there is none. Damage is not a failure: the result is kOk or
// kOutOfMemory.
Result DecodePictureSlices(DecoderEngine& engine, std::span<const std::span<uint8_t>> units,
                           uint32_t picture_id);

// Where the decoded pictures wait for output.
RefStore& GetRefStore(DecoderEngine& engine);

// first_mb_in_slice of the last started picture's all-intra and all-skipped slices.
std::span<const uint16_t> RefreshedSlices(const DecoderEngine& engine);
std::span<const uint16_t> SkippedSlices(const DecoderEngine& engine);

DecodeDamage DamageSoFar(const DecoderEngine& engine);

}  // namespace jvt
