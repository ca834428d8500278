/*
 * Fetches the host's named preferences and writes them into compressor settings or encoder
 * parameters. Every lookup goes through ReadNamedPreference, and thin wrappers turn its Pascal
 * string into a C++ string, a double or an integer. An empty optional travels through the wrappers
 * up to the caller, which then leaves its field alone. For buffering, the model is settled first,
 * because it decides which further preferences are read.
 */
#include "component/compressor/preferences.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/diagnostics.h"

namespace jvt {
namespace {

using lumivex::Atom;

constexpr Code kValueAtom = FourCC("acky");
constexpr int kMaxValueAtoms = 99;
// The length byte and 254 characters take 255 bytes; the C form needs the same 255, for 254
// characters and a terminator.
constexpr uint8_t kMaxValueLength = 254;

// Text behind its length byte.
using PascalString = std::array<uint8_t, 1 + kMaxValueLength>;

// Of several values the last one holds. Each follows one byte that is no part of it.
std::optional<PascalString> ReadNamedPreference(const char* name) {
  HostAtomContainer container;
  if (Failed(Host::PreferencesReadNamed(name, 1, Out(container)))) return std::nullopt;
  std::optional<PascalString> value;
  // Child indexes count from 1. The loop ends at the first index without an atom, so a gap hides
  // whatever follows it.
  for (int index = 1; index <= kMaxValueAtoms; ++index) {
    const Atom atom =
        Host::AtomContainerChildByIndex(container.get(), Atom::kRoot, kValueAtom, index, nullptr);
    if (atom == Atom::kNone) break;
    // emplace() zeroes the array, so a short value keeps nothing of a longer one read before it.
    PascalString& text = value.emplace();
    size_t copied = 0;
    if (Failed(Host::AtomContainerReadData(container.get(), atom, 1, text.size(), text.data(),
                                           &copied))) {
      // One failed read discards the values already found as well.
      return std::nullopt;
    }
    // A length byte of 255 would reach past the array, so it is cut to 254.
    text[0] = std::min(text[0], kMaxValueLength);
  }
  return value;
}

std::optional<std::string> ReadNamedPreferenceString(const char* name) {
  const auto value = ReadNamedPreference(name);
  if (!value) return std::nullopt;
  std::array<char, kMaxValueLength + 1> text{};
  Host::TextCopyPascalToC(text.data(), value->data());
  return text.data();
}

std::optional<double> ReadNamedPreferenceDouble(const char* name) {
  const auto text = ReadNamedPreferenceString(name);
  // Without an end pointer, text that is no number gives 0.0 and still counts as a preference that
  // is set.
  return text ? std::optional(std::strtod(text->c_str(), nullptr)) : std::nullopt;
}

std::optional<int32_t> ReadNamedPreferenceNumber(const char* name) {
  const auto value = ReadNamedPreference(name);
  if (!value) return std::nullopt;
  int32_t number = 0;
  Host::TextPascalToNumber(value->data(), &number);
  return number;
}

void ReadCountPreference(const char* name, uint32_t& count) {
  if (const auto text = ReadNamedPreferenceString(name)) {
    // A negative number wraps: "-1" is stored as 4294967295, and the presets read it back as
    // signed.
    count = static_cast<uint32_t>(std::strtol(text->c_str(), nullptr, 10));
  }
}

void SetBufferSeconds(double seconds, compParams& params) {
  params.cpbSizeInSecOfPlaybackTime = seconds;
  Diagnose("compParamsPtr->cpbSizeInSecOfPlaybackTime = %g\n", seconds);
}

std::optional<int32_t> ReadChannelRatePreference(compParams& params) {
  const auto rate = ReadNamedPreferenceNumber("pjvtBufferingAvgBps");
  if (rate) {
    params.cpbMaxSustainableTransmissionBandWidthInBitPerSec = *rate;
    Diagnose("compParamsPtr->cpbMaxSustainableTransmissionBandWidthInBitPerSec = %ld\n",
             long{*rate});
  }
  return rate;
}

void ReadBufferingTypePreference(compParams& params) {
  const auto type = ReadNamedPreferenceString("pjvtBufferingType");
  // An empty optional equals no string, so a missing preference falls through both tests, as does
  // another spelling such as "Vbr".
  if (type == "vbr" || type == "VBR") {
    params.bufferModel = BufferModel::kVbr;
    Diagnose("vbr: %d\n", static_cast<int>(params.bufferModel));
  } else if (type == "SlidingWindow" || type == "slidingwindow") {
    params.bufferModel = BufferModel::kSlidingWindow;
    Diagnose("sliding window: %d\n", static_cast<int>(params.bufferModel));
  }
}

void ReadVbrBufferingPreferences(compParams& params) {
  if (const auto seconds = ReadNamedPreferenceDouble("pjvtBufferingSizeInSec")) {
    SetBufferSeconds(*seconds, params);
  }
  ReadChannelRatePreference(params);
}

// The buffer holds what a window at the peak rate brings beyond the average.
void ReadSlidingWindowPreferences(compParams& params) {
  const auto average = ReadChannelRatePreference(params);
  const auto window = ReadNamedPreferenceDouble("pjvtWindowSizeInSec");
  const auto peak = ReadNamedPreferenceNumber("pjvtBufferingMaxBps");
  if (average && window && peak && *average > 0) {
    // For an average of 1000000, a peak of 1500000 and a window of 2 s, the excess is 1000000
    // bits, which the average rate plays in 1 s. Widening to double first keeps the subtraction
    // from overflowing.
    SetBufferSeconds((static_cast<double>(*peak) - *average) * *window / *average, params);
  }
}

}  // namespace

void ReadFramePatternPreferences(CompSettings& settings) {
  ReadCountPreference("pH264_NumNonReferenceFrames", settings.numNonReferenceFrames);
  ReadCountPreference("pH264_NumPartialSyncFrames", settings.maxPartialSyncFrameInterval);
}

void ReadUsagePreference(CompSettings& settings) {
  const auto name = ReadNamedPreferenceString("pH264_CompressorUsage");
  if (!name) return;
  // A name that matches none of these selects the default, even if a property had set another
  // usage.
  settings.usage = name == "Palaver"    ? ClientUsage::kPalaver
                   : name == "Airstage" ? ClientUsage::kAirstage
                   : name == "Capture"  ? ClientUsage::kCapture
                                        : ClientUsage::kDefaultSinglePass;
}

void ReadBufferingPreferences(compParams& params) {
  ReadBufferingTypePreference(params);
  // The model is tested in `params`, not in the preference, so one that was set there earlier also
  // counts.
  if (params.bufferModel == BufferModel::kVbr) ReadVbrBufferingPreferences(params);
  if (params.bufferModel == BufferModel::kSlidingWindow) ReadSlidingWindowPreferences(params);
}

}  // namespace jvt
