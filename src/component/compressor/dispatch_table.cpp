#include "component/compressor/dispatch_table.h"

namespace jvt {
namespace {

constexpr auto kNegative = Entries<-13, -1>(Action::kNotImplemented, {});
constexpr auto kRange0 = Entries<0, 66>(Action::kNotImplemented, {});
constexpr std::span<const DispatchEntry> kRanges[] = {kRange0};
constexpr DispatchTable kTable = {kNegative, kRanges};

}  // namespace

const DispatchTable& CompressorTable() { return kTable; }

}  // namespace jvt
