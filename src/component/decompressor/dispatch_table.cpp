/*
 * Decides at compile time what becomes of each selector sent to the decompressor. A lookup picks
 * the negative table or, from the selector's high byte, one of the ranges, and gets back an entry
 * that calls a handler, succeeds at once, refuses or delegates. The dispatcher and the can-do
 * handler both rely on this one lookup, so a handler added to a table is also reported as
 * supported.
 */
#include "component/decompressor/dispatch_table.h"

#include "component/decompressor/bands.h"
#include "component/decompressor/properties.h"
#include "component/decompressor/setup.h"
#include "component/frame_options.h"
#include "lumivex/image_codec.h"

namespace jvt {
namespace {

using namespace lumivex::request;

// Its own entry sits in the table that it searches; the header's declaration of the lookup is what
// lets it be named before the tables exist.
int32_t JVTDecoCanDo(ComponentRecord* storage, int16_t selector) {
  return CanDo(JVTDecoLookupSelector, storage, selector);
}

// Unlisted selectors from -12 to -1 are refused here and do not reach the delegate. Those below
// -12 fall outside the table and are delegated.
constexpr auto kNegative = Entries<-12, -1>(  //
    Action::kNotImplemented, {
                                 Handles<kGetProperty, JVTDecoGetComponentProperty>(),
                                 Handles<kGetPropertyInfo, JVTDecoGetComponentPropertyInfo>(),
                                 Handles<kTarget, JVTComponentTarget>(),
                                 Handles<kVersion, JVTComponentVersion>(),
                                 Handles<kCanDo, JVTDecoCanDo>(),
                                 Handles<kClose, JVTDecoClose>(),
                                 Handles<kOpen, JVTDecoOpen>(),
                             });

// A listed selector outside 0 to 66 fails to compile, because the array is filled with a checked
// index during constant evaluation.
constexpr auto kCodecRange =
    Entries<0, 66>(Action::kDelegate,
                   {
                       Handles<kGetCodecInfo, JVTDecoGetCodecInfo>(),
                       Handles<kCompressedSize, JVTDecoCompressedSize>(),
                       Handles<kIsSameDescription, JVTDecoIsSameDescription>(),
                       Handles<kGammaRatio, JVTDecoGammaRatio>(),
                       Handles<kSourceGamma, JVTDecoSourceGamma>(),
                       Handles<kCreateFrameOptions, JVTDecoCreateFrameOptions>(),
                       Handles<kDisposeFrameOptions, JVTDisposeFrameOptions>(),
                       Handles<kCopyFrameOptions, JVTCopyFrameOptions>(),
                       Handles<kGetFrameOptionInfo, JVTDecoExtendedFrameOptionsGetPropertyInfo>(),
                       Handles<kGetFrameOption, JVTDecoExtendedFrameOptionsGetProperty>(),
                       Handles<kSetFrameOption, JVTDecoExtendedFrameOptionsSetProperty>(),
                   });

// The two entries that merely succeed have no handler and a zero procinfo, and can-do still
// answers 1 for them.
constexpr auto kBandRange = Entries<0x200, 0x20F>(  //
    Action::kDelegate, {
                           Handles<kPreflight, JVTDecoPreflight>(),
                           Handles<kInitialize, JVTDecoInitialize>(),
                           Handles<kBeginBand, JVTDecoBeginBand>(),
                           Handles<kDrawBand, JVTDecoDrawBand>(),
                           Handles<kEndBand, JVTDecoEndBand>(),
                           {kBandsWillStart.kSelector, {Action::kSucceed}},
                           {kBandsWillStop.kSelector, {Action::kSucceed}},
                           Handles<kDecodeBand, JVTDecoDecodeBand>(),
                       });

// The position is the selector's high byte, so the empty range for 0x100 to 0x1FF must stay:
// without it 0x200 would no longer find the band handlers.
constexpr std::span<const DispatchEntry> kRanges[] = {kCodecRange, {}, kBandRange};
constexpr DispatchTable kTable = {kNegative, kRanges};

static_assert(Procinfo(kEndBand) == 0x3BF0 && Procinfo(kCanDo) == 0x2F0);

}  // namespace

DispatchEntry JVTDecoLookupSelector(int16_t selector) { return LookupSelector(kTable, selector); }

}  // namespace jvt
