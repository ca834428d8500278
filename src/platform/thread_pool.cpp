#include "platform/thread_pool.h"

#include <algorithm>

#include "platform/thread_object.h"

namespace jvt {

struct ThreadPool::Worker {
  SignalObject start;  // The two alternate strictly: one done for each start that it takes.
  SignalObject done;
  ThreadObject thread;
};

ThreadPool::ThreadPool(int thread_count) {
  try {
    for (int i = 1; i < thread_count; ++i) {
      Worker& worker = *workers_.emplace_back(std::make_unique<Worker>());
      worker.thread = CreateThreadObject([this, &worker] { WorkerLoop(worker); });
    }
  } catch (...) {
    EndWorkers();
    throw;
  }
}

ThreadPool::~ThreadPool() { EndWorkers(); }

void ThreadPool::RunJobs(const ThreadJobs& jobs) {
  jobs_ = jobs;
  next_index_ = 0;
  // A worker for which there is no job would only have to be waited for.
  const auto needed = std::span(workers_).first(std::clamp(jobs.count, 1, ThreadCount()) - 1);
  for (const auto& worker : needed) worker->start.Signal();
  RunQueue();
  // No job is left, so a worker that has not woken yet is called off and not waited for.
  for (const auto& worker : needed) {
    if (!worker->start.TryTake()) worker->done.Wait();
  }
}

void ThreadPool::WorkerLoop(Worker& worker) {
  for (worker.start.Wait(); !closed_; worker.start.Wait()) {
    RunQueue();
    worker.done.Signal();
  }
}

void ThreadPool::RunQueue() {
  const auto claim = [this] {
    const ScopedLock lock(lock_);
    return next_index_++;
  };
  for (int index = claim(); index < jobs_.count; index = claim()) {
    jobs_.function(jobs_.argument, index);
  }
}

void ThreadPool::EndWorkers() {
  closed_ = true;
  for (const auto& worker : workers_) worker->start.Signal();
  workers_.clear();
}

}  // namespace jvt
