// Decodes an Annex B stream through the decoder library's front, as a player would.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "common/sample_stream.h"
#include "decoder/decoder_library.h"

namespace jvt::test {

struct DecodedPicture {
  uint32_t sampleId = 0;  // Its place in decoding order.
  int width = 0;          // Cropped.
  int height = 0;
  std::vector<uint8_t> planes;  // Planar 4:2:0: Y, Cb, Cr.

  std::span<const uint8_t> Luma() const { return std::span(planes).first(width * height); }
};

// first_mb_in_slice of the slices that the decoder reported after one sample.
struct SliceReports {
  std::vector<uint16_t> refreshed;
  std::vector<uint16_t> skipped;
};

struct DecodedStream {
  std::vector<DecodedPicture> pictures;  // In display order.
  std::vector<SliceReports> reports;     // In decoding order.
  DecodeDamage damage;
  int missingPictures = 0;  // Due, but not delivered.
  int faultySamples = 0;    // With a parameter set or slice header of no use, or refused whole.

  // Every slice was decoded and nothing had to be concealed.
  bool Intact() const { return !damage.Any() && missingPictures == 0 && faultySamples == 0; }
};

struct DecodeSettings {
  int threadCount = 1;
  NalFraming framing = NalFraming::kStartCodes;
  // If set, it is shown each picture, and none is kept.
  std::function<void(const DecodedPicture&)> viewer;
};

DecodedStream DecodeStream(std::span<const uint8_t> annex_b, const DecodeSettings& settings = {});

// What the first buffering-period SEI of the stream says, read with the SPS before it; nothing if
// there is none that can be read.
std::optional<SeiBufferingPeriod> FirstBufferingPeriod(std::span<const uint8_t> annex_b);

// The same in two steps, between which a test may tamper with the samples.
std::vector<Sample> SplitIntoSamples(std::span<const uint8_t> annex_b);
DecodedStream DecodeSamples(std::span<const Sample> samples, const DecodeSettings& settings = {});

#ifdef __SANITIZE_THREAD__
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = kThreadSanitizer;
#endif

// Keeps only the start of a long stream where the sanitizers slow decoding tenfold and more.
void ShortenUnderSanitizers(std::vector<Sample>& samples);

}  // namespace jvt::test
