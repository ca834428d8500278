#include "component/decompressor/dispatch_table.h"

namespace jvt {
namespace {

constexpr auto kNegative = Entries<-12, -1>(
    Action::kNotImplemented, {Handles<lumivex::request::kVersion, JVTComponentVersion>()});
constexpr auto kRange0 = Entries<0, 66>(Action::kNotImplemented, {});
constexpr std::span<const DispatchEntry> kRanges[] = {kRange0};
constexpr DispatchTable kTable = {kNegative, kRanges};

}  // namespace

const DispatchTable& DecompressorTable() { return kTable; }

}  // namespace jvt
