#include "platform/processor.h"

#include <cpuid.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace jvt {
namespace {

constexpr int kSetTooSmall = -1;

// The processors in the affinity mask, read into a set with room for `processors`: kSetTooSmall if
// the system has more, 0 if it will not tell.
int AllowedProcessors(int processors) {
  cpu_set_t* allowed = CPU_ALLOC(processors);
  if (!allowed) return 0;
  const size_t size = CPU_ALLOC_SIZE(processors);
  int count = 0;
  if (sched_getaffinity(0, size, allowed) == 0) {
    count = CPU_COUNT_S(size, allowed);
  } else if (errno == EINVAL) {
    count = kSetTooSmall;
  }
  CPU_FREE(allowed);
  return count;
}

}  // namespace

int GetProcessorCount() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  // The fixed set is too small for a system with more processors than CPU_SETSIZE.
  constexpr int kMostProcessors = 1 << 16;
  int count = errno == EINVAL ? kSetTooSmall : 0;
  for (int processors = 2 * CPU_SETSIZE; count == kSetTooSmall && processors <= kMostProcessors;
       processors *= 2) {
    count = AllowedProcessors(processors);
  }
  return count > 0 ? count : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool DetectSSE2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
}

void ChooseKernelForm() {
  KernelForm undecided = KernelForm::kUndecided;
  if (detail::kernel_form.load() != undecided) return;
  detail::kernel_form.compare_exchange_strong(
      undecided, DetectSSE2() ? KernelForm::kSse2 : KernelForm::kPlain);
}

}  // namespace jvt
