// The fork-join pool on which all parallel work of one encoder or decoder runs.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/semaphore.h"

namespace jvt {

struct ThreadPoolWorker;

// One batch of work: job `i` is the call `function(argument, i)`. Jobs must not throw.
struct ThreadJobs {
  void (*function)(void* argument, int index) = nullptr;
  void* argument = nullptr;
  int count = 0;
};

class ThreadPool {
 public:
  // The posting thread is one of the `thread_count`, so 1 (or 0) starts no worker.
  // Throws std::bad_alloc.
  explicit ThreadPool(int thread_count);
  ~ThreadPool();

  int ThreadCount() const { return static_cast<int>(workers_.size()) + 1; }

  // Runs the batch on the workers and on the calling thread, and returns when all of it is done.
  // Jobs are claimed one at a time in index order, so a job may wait for an earlier one, never
  // for a later one. One batch at a time.
  void RunJobs(const ThreadJobs& jobs);

 private:
  friend void ThreadPoolWorkerLoop(ThreadPool& pool, ThreadPoolWorker& worker);
  friend void ThreadPoolRunQueue(ThreadPool& pool);
  friend void ThreadPoolCreateWorker(ThreadPool& pool);

  void EndWorkers();

  SemaphoreObject lock_;  // Guards next_index_.
  ThreadJobs jobs_;       // This and closed_ are written only while every worker is idle.
  bool closed_ = false;
  int next_index_ = 0;
  std::vector<std::unique_ptr<ThreadPoolWorker>> workers_;
};

// The way an owner makes its pool: the posting thread is one of the `thread_count`, so 1 (or 0)
// starts no worker. Throws std::bad_alloc.
std::unique_ptr<ThreadPool> ThreadPoolCreate(int thread_count);

// Ends and joins every worker and frees the pool; null is allowed.
void ThreadPoolDestroy(std::unique_ptr<ThreadPool>& pool);

// Runs `job(0)` to `job(count - 1)` as one batch.
template <typename Job>
void ThreadPoolRunJobs(ThreadPool& pool, int count, Job job) {
  pool.RunJobs(
      {[](void* argument, int index) { (*static_cast<Job*>(argument))(index); }, &job, count});
}

}  // namespace jvt
