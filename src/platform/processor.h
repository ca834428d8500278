// What the machine offers, and the choice between the two forms of the pixel kernels.
#pragma once

#include <atomic>

namespace jvt {

// The processors that this process may run on; at least 1.
int GetProcessorCount();

bool DetectSSE2();

// Both forms of a kernel give the same results.
enum class KernelForm : unsigned char { kUndecided, kPlain, kSse2 };

namespace detail {
inline std::atomic<KernelForm> kernel_form{KernelForm::kUndecided};
}

// The caller of a kernel asks this at each call. False until ChooseKernelForm has run.
inline bool UseSse2() {
  return detail::kernel_form.load(std::memory_order_relaxed) == KernelForm::kSse2;
}

// Settles the form from the processor's feature bits. Every encoder and decoder calls it when it
// is created; only the first call writes, so no instance sees the form change under it.
void ChooseKernelForm();

// For tests and benchmarks: imposes a form while it lives.
class ScopedKernelForm {
 public:
  explicit ScopedKernelForm(KernelForm form) : previous_(detail::kernel_form.exchange(form)) {}
  ~ScopedKernelForm() { detail::kernel_form = previous_; }
  ScopedKernelForm(const ScopedKernelForm&) = delete;
  ScopedKernelForm& operator=(const ScopedKernelForm&) = delete;

 private:
  KernelForm previous_;
};

}  // namespace jvt
