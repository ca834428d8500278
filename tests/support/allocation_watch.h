// Counts the program's allocations, and makes a chosen one fail. It replaces the global operator
// new, from which all of the codec's memory comes.
#pragma once

#include <cstdint>

namespace jvt::test {

// Watches every thread while it lives; one at a time.
class AllocationWatch {
 public:
  static constexpr int64_t kNever = -1;

  // Allocation number `failing`, counted from 0, throws std::bad_alloc.
  explicit AllocationWatch(int64_t failing = kNever);
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // The allocations asked for so far.
  int64_t Count() const;
  bool HasFailedOne() const { return failing_ != kNever && Count() > failing_; }

 private:
  int64_t failing_;
};

// The bytes allocated and not yet freed.
int64_t LiveBytes();

}  // namespace jvt::test
