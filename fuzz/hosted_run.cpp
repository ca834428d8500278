#include "hosted_run.h"

#include <sched.h>

#include "lumivex/client.h"
#include "require.h"

namespace jvt::test {
namespace {

using lumivex::Lumivex;

int processor_count = 1;

}  // namespace

HostedRun::HostedRun(int processors) { processor_count = processors; }

HostedRun::~HostedRun() {
  Lumivex::HostFailCall(lumivex::kAnyRoutine, 0);
  Require(Lumivex::HostCensus() == lumivex::Census{}, "the host still holds something");
}

}  // namespace jvt::test

// Takes the place of the C library's, which GetProcessorCount asks.
extern "C" [[gnu::visibility("default")]] int sched_getaffinity(pid_t /*process*/, size_t size,
                                                                cpu_set_t* allowed) noexcept {
  CPU_ZERO_S(size, allowed);
  for (int cpu = 0; cpu < jvt::test::processor_count; ++cpu) CPU_SET_S(cpu, size, allowed);
  return 0;
}

// libFuzzer follows only the code that is loaded before the first input.
extern "C" [[gnu::visibility("default")]] int LLVMFuzzerInitialize(int* /*argc*/,
                                                                   char*** /*argv*/) {
  jvt::test::Require(lumivex::Lumivex::ComponentLoadPlugIn("libjvt.so") == lumivex::Status::kOk,
                     "libjvt.so cannot be loaded");
  return 0;
}
