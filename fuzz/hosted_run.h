// What the fuzzers have in common that reach the plug-in through the host.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <initializer_list>

namespace jvt::test {

// The choices of one run, read from the end of the input. Once that is used up, every number is the
// lowest, every pick the first, and nothing seldom happens.
class Script : public FuzzedDataProvider {
 public:
  using FuzzedDataProvider::FuzzedDataProvider;

  int Draw(int count) { return ConsumeIntegralInRange(0, count - 1); }
  bool OneIn(int count) { return Draw(count) == count - 1; }
  template <typename T>
  T From(std::initializer_list<T> values) {
    return values.begin()[Draw(static_cast<int>(values.size()))];
  }
};

// Spans the work on one input. The plug-in sees as many processors as are named here, so that a
// finding does not depend on the machine; one is fastest. At the end the host must hold nothing.
class HostedRun {
 public:
  explicit HostedRun(int processors);
  ~HostedRun();
  HostedRun(const HostedRun&) = delete;
  HostedRun& operator=(const HostedRun&) = delete;
};

}  // namespace jvt::test
