/*
 * Holds the list of kernels and gives trials their guarded memory: an array with a run of fixed
 * bytes on either side, which GuardsIntact later looks for.
 */
#include "kernels/kernel_table.h"

#include "platform/aligned_memory.h"

namespace jvt::test {
namespace {

constexpr size_t kGuardSize = kCacheAlignment;
constexpr uint8_t kGuardByte = 0xA5;

// Built on first use, since rows are added by static objects whose order across files is not
// fixed.
std::vector<Kernel>& Rows() {
  static std::vector<Kernel> rows;
  return rows;
}

}  // namespace

void* KernelTrial::Guarded(size_t size) {
  uint8_t* before =
      Make<AlignedArray<uint8_t>>(AllocAlignedZeroed<uint8_t>(size + 2 * kGuardSize)).get();
  uint8_t* bytes = before + kGuardSize;
  // The rear guard starts right at the array's end, so even one byte written too far lands in it.
  for (uint8_t* guard : {before, bytes + size}) {
    std::fill_n(guard, kGuardSize, kGuardByte);
    guards_.emplace_back(guard, kGuardSize);
  }
  Watch(bytes, size);
  return bytes;
}

bool KernelTrial::GuardsIntact() const {
  return std::all_of(guards_.begin(), guards_.end(), [](std::span<const uint8_t> guard) {
    return std::count(guard.begin(), guard.end(), kGuardByte) == std::ssize(guard);
  });
}

const std::vector<Kernel>& KernelTable() { return Rows(); }

KernelRows::KernelRows(const std::vector<Kernel>& rows) {
  Rows().insert(Rows().end(), rows.begin(), rows.end());
}

}  // namespace jvt::test
