/*
 * Replaces the global operator new and delete with forms that count requests and live bytes. Every
 * new goes through TryAllocate, where the chosen request fails, and the throwing forms turn its
 * null into std::bad_alloc; every delete goes through Free. A watch resets the count and sets the
 * failing number when it is made, and clears that number when it ends. The counters belong to the
 * whole program, so a second watch would disturb the first.
 */
#include "support/allocation_watch.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace jvt::test {
namespace {

// Relaxed throughout: the counters must not order the threads and so hide a race.
constexpr auto kRelaxed = std::memory_order_relaxed;
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> failing_allocation{AllocationWatch::kNever};
// Not reset by a watch, so a test compares two readings.
std::atomic<int64_t> live_bytes{0};

void* TryAllocate(size_t size, size_t alignment = alignof(std::max_align_t)) noexcept {
  // fetch_add returns the count before this request, hence numbering from 0. Only an exact match
  // fails; later requests succeed.
  if (allocations.fetch_add(1, kRelaxed) == failing_allocation.load(kRelaxed)) return nullptr;
  void* block = nullptr;
  // posix_memalign rejects alignments smaller than a pointer.
  if (posix_memalign(&block, std::max(alignment, sizeof(void*)), size) != 0) return nullptr;
  live_bytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)), kRelaxed);
  return block;
}

void* OrThrow(void* block) { return block ? block : throw std::bad_alloc(); }

void Free(void* block) noexcept {
  if (!block) return;
  // Asks for the size before freeing, and subtracts just what TryAllocate added.
  live_bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), kRelaxed);
  std::free(block);
}

}  // namespace

AllocationWatch::AllocationWatch(int64_t failing) : failing_(failing) {
  allocations.store(0, kRelaxed);
  failing_allocation.store(failing, kRelaxed);
}

AllocationWatch::~AllocationWatch() { failing_allocation.store(kNever, kRelaxed); }

int64_t AllocationWatch::Count() const { return allocations.load(kRelaxed); }

int64_t LiveBytes() { return live_bytes.load(kRelaxed); }

}  // namespace jvt::test

// Every form is replaced: under a sanitizer the others would not fall back to the basic one.
using jvt::test::Free, jvt::test::OrThrow, jvt::test::TryAllocate;
using std::align_val_t, std::nothrow_t;

// clang-format off
void* operator new(size_t n) { return OrThrow(TryAllocate(n)); }
void* operator new[](size_t n) { return OrThrow(TryAllocate(n)); }
void* operator new(size_t n, align_val_t a) { return OrThrow(TryAllocate(n, size_t(a))); }
void* operator new[](size_t n, align_val_t a) { return OrThrow(TryAllocate(n, size_t(a))); }
void* operator new(size_t n, const nothrow_t&) noexcept { return TryAllocate(n); }
void* operator new[](size_t n, const nothrow_t&) noexcept { return TryAllocate(n); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, size_t) noexcept { Free(block); }
void operator delete[](void* block, size_t) noexcept { Free(block); }
void operator delete(void* block, align_val_t) noexcept { Free(block); }
void operator delete[](void* block, align_val_t) noexcept { Free(block); }
void operator delete(void* block, size_t, align_val_t) noexcept { Free(block); }
void operator delete[](void* block, size_t, align_val_t) noexcept { Free(block); }
// clang-format on
