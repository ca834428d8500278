// Ways to keep a pool's threads busy between the batches of slices.
#pragma once

#include <algorithm>

#include "platform/thread_pool.h"

namespace jvt {

// `job(0)` to `job(count - 1)`, to be run later; `job` must live until then.
template <typename Job>
ThreadJobs JobsOf(int count, Job& job) {
  return {[](void* argument, int index) { (*static_cast<Job*>(argument))(index); }, &job, count};
}

// Runs `count` jobs and, on the threads that they leave idle, the jobs `alongside`.
template <typename Job>
void RunJobsTogether(ThreadPool& pool, int count, Job job, const ThreadJobs& alongside) {
  ThreadPoolRunJobs(pool, count + alongside.count, [&](int index) {
    index < count ? job(index) : alongside.function(alongside.argument, index - count);
  });
}

// Shares rows of macroblocks out among the threads: `band(first_row, end_row)`. What it makes of a
// row must not depend on the split.
template <typename Band>
void RunInBands(ThreadPool& pool, int rows, Band band) {
  constexpr int kLeastRows = 5;  // Less is done sooner than another thread is woken.
  const int bands = std::clamp(rows / kLeastRows, 1, pool.ThreadCount());
  ThreadPoolRunJobs(pool, bands, [&](int i) { band(i * rows / bands, (i + 1) * rows / bands); });
}

}  // namespace jvt
