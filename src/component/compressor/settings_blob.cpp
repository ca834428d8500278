#include "component/compressor/settings_blob.h"

#include <bit>
#include <type_traits>

#include "control/rate_math.h"
#include "core/bits.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

using lumivex::Atom;
using S = CompSettings;

constexpr int32_t kAtomId = 1;

struct SettingAtom {
  Code type;
  uint32_t (*save)(const S& settings);
  void (*load)(S& settings, uint32_t word);
};

// For a setting that is stored as it is.
template <auto kField>
constexpr SettingAtom Word(Code type) {
  return {type, [](const S& s) { return static_cast<uint32_t>(s.*kField); },
          [](S& s, uint32_t word) {
            s.*kField = static_cast<std::remove_cvref_t<decltype(s.*kField)>>(word);
          }};
}

constexpr SettingAtom kAtoms[] = {
    Word<&S::profile>(FourCC("sprf")),
    Word<&S::level>(FourCC("slev")),
    Word<&S::usage>(FourCC("susg")),
    Word<&S::allowTemporalCompression>(FourCC("salt")),
    Word<&S::allowFrameReordering>(FourCC("salb")),
    Word<&S::isMultiPass>(FourCC("smlt")),
    Word<&S::quality>(FourCC("sqlt")),
    {FourCC("sepf"),
     [](const S& s) { return static_cast<uint32_t>(TruncateToInt(s.expectedFrameRate)) << 16; },
     [](S& s, uint32_t word) { s.expectedFrameRate = word >> 16; }},
    Word<&S::maxKeyFrameInterval>(FourCC("smxk")),
    Word<&S::maxPartialSyncFrameInterval>(FourCC("smxp")),
    Word<&S::numberOfFramesToEncode>(FourCC("snfr")),
    Word<&S::targetBitsPerSec>(FourCC("sbps")),
    {FourCC("sdrs"), [](const S& s) { return s.dataRateLimits.bytesPerSecond; },
     [](S& s, uint32_t word) { s.dataRateLimits.bytesPerSecond = word; }},
    {FourCC("sdrd"), [](const S& s) { return std::bit_cast<uint32_t>(s.dataRateLimits.seconds); },
     [](S& s, uint32_t word) { s.dataRateLimits.seconds = std::bit_cast<float>(word); }},
    Word<&S::colorInfoSet>(FourCC("scrt")),
    Word<&S::cpbsValue>(FourCC("scsz")),
    {FourCC("scrd"), [](const S& s) { return static_cast<uint32_t>(TruncateToInt(s.icrdValue)); },
     [](S& s, uint32_t word) { s.icrdValue = static_cast<float>(static_cast<int32_t>(word)); }},
    Word<&S::refnValue>(FourCC("srfn")),
    Word<&S::numNonReferenceFrames>(FourCC("snrn")),
    Word<&S::videoFullRange>(FourCC("svfr")),
    Word<&S::colorPrimaries>(FourCC("scpm")),
    Word<&S::transferFunction>(FourCC("stfc")),
    Word<&S::colorMatrix>(FourCC("smtc")),
    Word<&S::pixelAspectRatio>(FourCC("spar")),
    Word<&S::videoFormat>(FourCC("svft")),
};

}  // namespace

Result JVTCompGetSettings(CompGlob& glob, lumivex::Handle blob) {
  if (blob == nullptr) {
    return Refuse(Result::kParamErr, "{JVTCompGetSettings} settings is NULL, returning paramErr\n");
  }
  HostAtomContainer container;
  JVT_TRY(Host::AtomContainerNew(Out(container)));
  for (const SettingAtom& setting : kAtoms) {
    const uint32_t big_endian = ByteSwap32(setting.save(glob.settings));
    JVT_TRY(Host::AtomContainerInsertChild(container.get(), Atom::kRoot, setting.type, kAtomId, 0,
                                           sizeof big_endian, &big_endian, nullptr));
  }
  JVT_TRY(Host::HandleSetSize(blob, 0));
  return Host::HandleAppend(container.get(), blob);
}

Result JVTCompSetSettings(CompGlob& glob, lumivex::Handle blob) {
  if (blob == nullptr) {
    return Refuse(Result::kParamErr, "{JVTCompSetSettings} settings is NULL, returning paramErr\n");
  }
  if (Host::HandleGetSize(blob, nullptr) == 0) return Result::kOk;
  for (const SettingAtom& setting : kAtoms) {
    const Atom atom =
        Host::AtomContainerChildById(blob, Atom::kRoot, setting.type, kAtomId, nullptr);
    if (atom == Atom::kNone) continue;
    uint32_t big_endian = 0;
    JVT_TRY(Host::AtomContainerReadData(blob, atom, 0, sizeof big_endian, &big_endian, nullptr));
    setting.load(glob.settings, ByteSwap32(big_endian));
  }
  return Result::kOk;
}

}  // namespace jvt
