// Work a run hands to one thread of its own while it goes on: loading the
// engine library, deleting the previous run's outputs, flushing files to
// the disk, reading and writing results. One thread does all of it, job
// after job, so that a run pays for one thread start, not one per job.
#ifndef TREMA_HOST_BACKGROUND_JOBS_H_
#define TREMA_HOST_BACKGROUND_JOBS_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace trema::host {

class BackgroundJobs {
 public:
  // Starts the thread; SIGINT and SIGTERM are blocked in it from its first
  // instruction, so that a run's signal watcher alone receives them.
  BackgroundJobs();
  // Waits for every job given, then ends the thread.
  ~BackgroundJobs();
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  // Queues `job`; jobs run in the order given. A job must not throw, nor
  // wait for work the thread that gave it does later.
  void Post(std::function<void()> job);
  // Queues `job` when the thread has nothing else to do, else runs it at
  // once on the caller's thread (which then waits for nothing queued
  // before it).
  void PostIfIdle(std::function<void()> job);
  // Returns when every job given so far has ended (at once when none is
  // pending); what the jobs wrote is then visible to the caller.
  void Wait();
  // As Wait(), but the jobs the thread has not begun run on the caller's
  // thread, in the order given, while the thread finishes the one it is on:
  // a caller that needs the work done now does not wait for a thread the
  // system has not yet scheduled (on a loaded machine that can take longer
  // than the work).
  void Drain();
  // No more jobs: the thread ends once those given have ended, while the
  // caller goes on (the end of the object then finds it gone). A job given
  // after this runs at once on the caller's thread.
  void Close();

 private:
  // Queues `job` (with `onlyWhenIdle`, only when the thread has nothing to
  // do), or runs it on the caller's thread.
  void Give(std::function<void()> job, bool onlyWhenIdle);
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// A piece of work that runs once, on whichever thread asks for it first
// (the background thread it was given to, or the thread that needs its
// outcome and does not wait for a thread the system has not yet
// scheduled); any other asker waits until it has ended.
class OnceJob {
 public:
  explicit OnceJob(std::function<void()> work) : work_(std::move(work)) {}
  OnceJob(const OnceJob&) = delete;
  OnceJob& operator=(const OnceJob&) = delete;

  // Runs the work unless it was begun; returns when it has ended (what it
  // wrote is then visible to the caller). Must not be called from the work.
  void Run();

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::function<void()> work_;
  bool begun_ = false;
  bool done_ = false;
};

}  // namespace trema::host

#endif  // TREMA_HOST_BACKGROUND_JOBS_H_
