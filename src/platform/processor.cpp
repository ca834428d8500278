#include "platform/processor.h"

#include <cpuid.h>
#include <sched.h>

#include <algorithm>
#include <thread>

namespace jvt {

int GetProcessorCount() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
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
