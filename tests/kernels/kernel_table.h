// Every kernel that has a plain and an SSE2 form, in one table. The kernel check holds the two
// forms to each other with it, and the benchmark times them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace jvt::test {

// The inputs and outputs of one call of a kernel. Trials with the same seed are identical.
class KernelTrial {
 public:
  // A check wants corner cases; a timing wants input of the kind and size that video has.
  enum class Aim { kCheck, kTiming };

  explicit KernelTrial(uint32_t seed, Aim aim = Aim::kCheck)
      : random_(seed), aim_(aim), extreme_(aim == Aim::kCheck && seed % 4 == 0) {}

  bool IsTimed() const { return aim_ == Aim::kTiming; }

  int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

  // Fills with values from `low` to `high`; every fourth check takes only those two.
  template <typename T>
  void Fill(T* values, size_t count, int low, int high) {
    std::generate_n(values, count, [&] {
      return static_cast<T>(extreme_ ? (Between(0, 1) ? high : low) : Between(low, high));
    });
  }

  // An aligned array between guard bytes, filled likewise. Its contents are part of the outcome.
  template <typename T>
  T* Buffer(size_t count, int low, int high) {
    T* values = static_cast<T*>(Guarded(count * sizeof(T)));
    Fill(values, count, low, high);
    return values;
  }
  uint8_t* Samples(size_t count) { return Buffer<uint8_t>(count, 0, 255); }

  // A zeroed record between guard bytes, part of the outcome too. Return values go into one.
  template <typename T>
  T& Output() {
    return *static_cast<T*>(Guarded(sizeof(T)));
  }

  // Keeps an object alive as long as the trial. It is not compared, unless Watch names its memory.
  template <typename T, typename... Args>
  T& Make(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    owned_.push_back(object);
    return *object;
  }
  void Watch(const void* bytes, size_t size) {
    watched_.emplace_back(static_cast<const uint8_t*>(bytes), size);
  }

  const std::vector<std::span<const uint8_t>>& Outcome() const { return watched_; }
  bool GuardsIntact() const;

 private:
  void* Guarded(size_t size);

  std::mt19937 random_;
  Aim aim_;
  bool extreme_;
  std::vector<std::shared_ptr<void>> owned_;
  std::vector<std::span<const uint8_t>> watched_;
  std::vector<std::span<const uint8_t>> guards_;
};

// Calls the kernel through the routine that picks its form by UseSse2(). It may be run repeatedly.
using KernelCall = std::function<void()>;

struct Kernel {
  std::string name;  // Letters, digits and underscores.
  std::function<KernelCall(KernelTrial&)> prepare;
  int trials = 400;
};

const std::vector<Kernel>& KernelTable();

// Each *_kernels.cpp file adds its rows with one of these at namespace scope.
struct KernelRows {
  explicit KernelRows(const std::vector<Kernel>& rows);
};

}  // namespace jvt::test
