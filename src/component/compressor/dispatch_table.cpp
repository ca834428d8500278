/*
 * Binds the compressor component's selectors to their handlers, in tables built at compile time.
 * JVTCompLookupSelector searches kTable, which joins the negative selectors with a single codec
 * range, and a selector of either range that has no handler is marked kNotImplemented. The can-do
 * request goes through the same lookup, so what the component claims to support follows from what
 * it has entries for.
 */
#include "component/compressor/dispatch_table.h"

#include "component/compressor/passes.h"
#include "component/compressor/pipeline.h"
#include "component/compressor/properties.h"
#include "component/compressor/session.h"
#include "component/compressor/settings_blob.h"
#include "component/frame_options.h"
#include "lumivex/image_codec.h"

namespace jvt {
namespace {

using namespace lumivex::request;

// Passes the lookup itself to CanDo, so no second list of supported selectors has to be kept in
// step. This handler is also an entry of kNegative; the header's declaration of the lookup is what
// lets it be named before its definition below.
int32_t JVTCompCanDo(ComponentRecord* storage, int16_t selector) {
  return CanDo(JVTCompLookupSelector, storage, selector);
}

constexpr auto kNegative = Entries<-13, -1>(  //
    Action::kNotImplemented, {
                                 Handles<kSetProperty, JVTCompSetComponentProperty>(),
                                 Handles<kGetProperty, JVTCompGetComponentProperty>(),
                                 Handles<kGetPropertyInfo, JVTCompGetComponentPropertyInfo>(),
                                 Handles<kTarget, JVTComponentTarget>(),
                                 Handles<kVersion, JVTComponentVersion>(),
                                 Handles<kCanDo, JVTCompCanDo>(),
                                 Handles<kClose, JVTCompClose>(),
                                 Handles<kOpen, JVTCompOpen>(),
                             });

// A codec request gets its handler here and nowhere else in this table; one left out falls to
// kNotImplemented.
constexpr auto kCodecRange =
    Entries<0, 66>(Action::kNotImplemented,
                   {
                       Handles<kGetCodecInfo, JVTCompGetCodecInfo>(),
                       Handles<kMaxCompressedSize, JVTCompMaxCompressedSize>(),
                       Handles<kGetSettings, JVTCompGetSettings>(),
                       Handles<kSetSettings, JVTCompSetSettings>(),
                       Handles<kPrepareToCompressFrames, JVTCompPrepareToCompressFrames>(),
                       Handles<kEncodeFrame, JVTCompEncodeFrame>(),
                       Handles<kCompleteFrame, JVTCompCompleteFrame>(),
                       Handles<kBeginPass, JVTCompBeginPass>(),
                       Handles<kEndPass, JVTCompEndPass>(),
                       Handles<kProcessBetweenPasses, JVTCompProcessBetweenPasses>(),
                       Handles<kCreateFrameOptions, JVTCompCreateFrameOptions>(),
                       Handles<kDisposeFrameOptions, JVTDisposeFrameOptions>(),
                       Handles<kCopyFrameOptions, JVTCopyFrameOptions>(),
                       Handles<kGetFrameOptionInfo, JVTCompExtendedFrameOptionsGetPropertyInfo>(),
                       Handles<kGetFrameOption, JVTCompExtendedFrameOptionsGetProperty>(),
                       Handles<kSetFrameOption, JVTCompExtendedFrameOptionsSetProperty>(),
                   });

constexpr std::span<const DispatchEntry> kRanges[] = {kCodecRange};
constexpr DispatchTable kTable = {kNegative, kRanges};

// Stops the build if the value worked out for either of these two requests changes.
static_assert(Procinfo(kMaxCompressedSize) == 0x3EFF0 && Procinfo(kEncodeFrame) == 0xFF0);

}  // namespace

DispatchEntry JVTCompLookupSelector(int16_t selector) { return LookupSelector(kTable, selector); }

}  // namespace jvt
