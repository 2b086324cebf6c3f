/*
 * One worker thread takes jobs in order from a queue shared under a single mutex. The condition
 * variable changed_ wakes the worker when a job arrives or stopping is set, and wakes waiters when
 * a job ends. busy_ marks the job in progress, so Wait and Drain account for running work as well
 * as queued work. OnceJob runs a piece of work once, for whichever caller reaches it first.
 */
#include "files/background_jobs.h"

#include <pthread.h>

#include <csignal>
#include <utility>

namespace trema::host {

BackgroundJobs::BackgroundJobs() {
  // The new thread inherits the mask in force when it is made: SIGINT and
  // SIGTERM blocked around its start, the caller's own mask restored after.
  sigset_t signals;
  sigset_t previous;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, &previous);
  thread_ = std::thread([this] { Serve(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

BackgroundJobs::~BackgroundJobs() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundJobs::Post(std::function<void()> job) { Give(std::move(job), false); }

void BackgroundJobs::PostIfIdle(std::function<void()> job) { Give(std::move(job), true); }

void BackgroundJobs::Give(std::function<void()> job, bool onlyWhenIdle) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // With onlyWhenIdle, a queued or running job sends this job to the caller's thread instead;
    // after stopping, every job runs on the caller's thread, because the worker may already have
    // ended.
    if (!stopping_ && (!onlyWhenIdle || (jobs_.empty() && !busy_))) {
      jobs_.push_back(std::move(job));
      // A moved-from std::function is left in an unspecified state, so clearing it makes the check
      // below reliably false.
      job = nullptr;
    }
  }
  if (job) {
    job();
    return;
  }
  changed_.notify_all();
}

void BackgroundJobs::Close() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

void BackgroundJobs::Wait() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return jobs_.empty() && !busy_; });
}

void BackgroundJobs::Drain() {
  std::unique_lock<std::mutex> hold(mutex_);
  while (!jobs_.empty()) {
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    hold.unlock();
    job();
    job = nullptr;
    hold.lock();
  }
  // The worker may still be running a job it took before this loop; busy_ covers that job.
  changed_.wait(hold, [this] { return jobs_.empty() && !busy_; });
}

void BackgroundJobs::Serve() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    changed_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left to do
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    hold.unlock();
    job();
    job = nullptr;  // what the job held goes before it counts as done
    hold.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void OnceJob::Run() {
  std::unique_lock<std::mutex> hold(mutex_);
  if (begun_) {
    ended_.wait(hold, [this] { return done_; });
    return;
  }
  begun_ = true;
  hold.unlock();
  work_();
  work_ = nullptr;
  hold.lock();
  done_ = true;
  ended_.notify_all();
}

}  // namespace trema::host
