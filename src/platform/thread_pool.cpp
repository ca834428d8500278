#include "platform/thread_pool.h"

#include <algorithm>

#include "platform/thread_object.h"

namespace jvt {

struct ThreadPoolWorker {
  SignalObject start;  // The two alternate strictly: one done for each start that it takes.
  SignalObject done;
  ThreadObject thread;
};

// Claims jobs of the batch, one at a time in index order, and runs them until none is left.
void ThreadPoolRunQueue(ThreadPool& pool) {
  const auto claim = [&pool] {
    const ScopedLock lock(pool.lock_);
    return pool.next_index_++;
  };
  for (int index = claim(); index < pool.jobs_.count; index = claim()) {
    pool.jobs_.function(pool.jobs_.argument, index);
  }
}

// The worker's thread: one run of the queue for each start, until the pool is closed.
void ThreadPoolWorkerLoop(ThreadPool& pool, ThreadPoolWorker& worker) {
  for (WaitHandleObject(worker.start); !pool.closed_; WaitHandleObject(worker.start)) {
    ThreadPoolRunQueue(pool);
    SignalSemaphoreObject(worker.done);
  }
}

// The worker joins the pool before its thread starts, so that a failure at any point leaves only
// workers that the pool ends. Its thread blocks on start at once.
void ThreadPoolCreateWorker(ThreadPool& pool) {
  ThreadPoolWorker& worker = *pool.workers_.emplace_back(std::make_unique<ThreadPoolWorker>());
  worker.thread = CreateThreadObject([&pool, &worker] { ThreadPoolWorkerLoop(pool, worker); });
}

namespace {

void ThreadPoolStartWorker(ThreadPoolWorker& worker) { SignalSemaphoreObject(worker.start); }

// A worker that has not woken yet is called off and not waited for: its start is taken back.
void ThreadPoolWaitWorker(ThreadPoolWorker& worker) {
  if (!worker.start.TryTake()) WaitHandleObject(worker.done);
}

// A worker whose thread could not be started has none to join.
void ThreadPoolJoinWorker(ThreadPoolWorker& worker) {
  if (worker.thread.joinable()) WaitHandleObject(worker.thread);
}

// Frees an ended worker with its thread and semaphores.
void ThreadPoolCloseWorker(std::unique_ptr<ThreadPoolWorker>& worker) { worker.reset(); }

}  // namespace

ThreadPool::ThreadPool(int thread_count) {
  try {
    for (int i = 1; i < thread_count; ++i) ThreadPoolCreateWorker(*this);
  } catch (...) {
    EndWorkers();
    throw;
  }
}

ThreadPool::~ThreadPool() { EndWorkers(); }

std::unique_ptr<ThreadPool> ThreadPoolCreate(int thread_count) {
  return std::make_unique<ThreadPool>(thread_count);
}

void ThreadPoolDestroy(std::unique_ptr<ThreadPool>& pool) { pool.reset(); }

void ThreadPool::RunJobs(const ThreadJobs& jobs) {
  jobs_ = jobs;
  next_index_ = 0;
  // A worker for which there is no job would only have to be waited for.
  const auto needed = std::span(workers_).first(std::clamp(jobs.count, 1, ThreadCount()) - 1);
  for (const auto& worker : needed) ThreadPoolStartWorker(*worker);
  ThreadPoolRunQueue(*this);
  // No job is left, so a worker that has not woken yet need not be waited for.
  for (const auto& worker : needed) ThreadPoolWaitWorker(*worker);
}

void ThreadPool::EndWorkers() {
  closed_ = true;
  for (const auto& worker : workers_) ThreadPoolStartWorker(*worker);
  for (auto& worker : workers_) {
    ThreadPoolJoinWorker(*worker);
    ThreadPoolCloseWorker(worker);
  }
  workers_.clear();
}

}  // namespace jvt
