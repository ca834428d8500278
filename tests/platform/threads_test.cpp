/*
 * Exercises the semaphore, the thread pool, the processor count and the choice of kernel form. The
 * data that threads share here is ordered only by the primitive under test, so a lost signal or an
 * early return shows as a hang or a wrong value.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <numeric>

#include "platform/processor.h"
#include "platform/thread_object.h"
#include "platform/thread_pool.h"

namespace jvt {
namespace {

TEST(Semaphore, CountsNoHigherThanOneAndIsReleasedByAnyThread) {
  SemaphoreObject semaphore;
  // A new semaphore already holds its one count, so this signal is refused. The first wait takes
  // that count, and the second can end only after the other thread signals.
  EXPECT_FALSE(SignalSemaphoreObject(semaphore));
  WaitHandleObject(semaphore);
  int message = 0;
  ThreadObject other = CreateThreadObject([&] {
    message = 7;
    EXPECT_TRUE(SignalSemaphoreObject(semaphore));
  });
  WaitHandleObject(semaphore);
  EXPECT_EQ(message, 7);
  WaitHandleObject(other);
}

TEST(ThreadPool, RunsEveryJobOfEveryBatchOnce) {
  for (const int threads : {0, 1, 2, 8}) {
    ThreadPool pool(threads);
    SemaphoreObject lock;
    for (int count = 0; count < 100; ++count) {
      std::vector<int> runs(count);
      int total = 0;
      ThreadPoolRunJobs(pool, count, [&](int job) {
        ++runs[job];
        const ScopedLock held(lock);
        ++total;
      });
      ASSERT_EQ(runs, std::vector<int>(count, 1)) << threads;
      ASSERT_EQ(total, count);
    }
  }
}

TEST(ThreadPool, AJobMayWaitForAnEarlierOne) {
  for (const int threads : {1, 3}) {
    ThreadPool pool(threads);
    std::vector<SignalObject> finished(50);
    std::vector<int> order, expected(finished.size());
    ThreadPoolRunJobs(pool, std::ssize(finished), [&](int job) {
      // This ends only if jobs are started in index order: a single thread that took job 1 before
      // job 0 would wait forever. The chain of waits also keeps the push_back calls apart.
      if (job > 0) finished[job - 1].Wait();
      order.push_back(job);
      finished[job].Signal();
    });
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
  }
}

TEST(Processor, CountHonoursAffinity) {
  // sched_setaffinity with 0 binds the calling thread alone, so a separate thread leaves the test
  // runner's affinity as it was.
  const ThreadObject pinned = CreateThreadObject([] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(GetProcessorCount(), 1);
  });
}

TEST(Processor, AFormOnceChosenIsNotRewritten) {
  for (const KernelForm form : {KernelForm::kUndecided, KernelForm::kPlain}) {
    const ScopedKernelForm imposed(form);
    EXPECT_FALSE(UseSse2());
    ChooseKernelForm();
    EXPECT_EQ(UseSse2(), form == KernelForm::kUndecided);
  }
}

}  // namespace
}  // namespace jvt
