// The run's background thread: jobs in the order given, Wait() as the point
// where their work is visible, SIGINT and SIGTERM kept off the thread.
#include "files/background_jobs.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace trema::host {
namespace {

TEST(BackgroundJobs, JobsRunInTheOrderGivenAndAreDoneAfterWait) {
  BackgroundJobs jobs;
  std::vector<int> done;  // written by the jobs only, read after Wait()
  for (int i = 0; i < 100; ++i) {
    jobs.Post([&done, i] {
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      done.push_back(i);
    });
  }
  jobs.Wait();
  ASSERT_EQ(done.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(done[static_cast<std::size_t>(i)], i);
  // Waiting with nothing pending returns at once; the thread takes more.
  jobs.Wait();
  jobs.Post([&done] { done.push_back(100); });
  jobs.Wait();
  EXPECT_EQ(done.back(), 100);
}

TEST(BackgroundJobs, JobsRunOnAnotherThreadAndTheEndWaitsForThem) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> finished{0};
  bool elsewhere = false;
  {
    BackgroundJobs jobs;
    jobs.Post([&] { elsewhere = std::this_thread::get_id() != caller; });
    for (int i = 0; i < 5; ++i) {
      jobs.Post([&finished] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++finished;
      });
    }
    // No Wait(): the object's end waits for every job given.
  }
  EXPECT_TRUE(elsewhere);
  EXPECT_EQ(finished.load(), 5);
}

TEST(BackgroundJobs, AfterCloseTheJobsGivenEndAndLaterOnesRunOnTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  BackgroundJobs jobs;
  std::vector<int> done;
  std::thread::id lateThread;
  jobs.Post([&done] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    done.push_back(1);
  });
  jobs.Close();  // the job given still runs
  jobs.Wait();
  ASSERT_EQ(done, std::vector<int>{1});
  jobs.Post([&] {
    done.push_back(2);
    lateThread = std::this_thread::get_id();
  });
  EXPECT_EQ(done, (std::vector<int>{1, 2}));  // done before Post returned
  EXPECT_EQ(lateThread, caller);
  jobs.Wait();
}

TEST(BackgroundJobs, AJobForAnIdleThreadRunsOnTheCallerWhenTheThreadIsBusy) {
  const std::thread::id caller = std::this_thread::get_id();
  BackgroundJobs jobs;
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
  jobs.Post([&] {
    started = true;
    while (!release) std::this_thread::sleep_for(std::chrono::microseconds(100));
  });
  while (!started) std::this_thread::sleep_for(std::chrono::microseconds(100));
  std::thread::id ranOn;
  jobs.PostIfIdle([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, caller);  // the thread was busy: done here, before PostIfIdle returned
  release = true;
  jobs.Wait();
  jobs.PostIfIdle([&] { ranOn = std::this_thread::get_id(); });
  jobs.Wait();
  EXPECT_NE(ranOn, caller);  // idle: done on the thread
}

TEST(BackgroundJobs, DrainRunsTheJobsNotBegunOnTheCallerInOrder) {
  const std::thread::id caller = std::this_thread::get_id();
  BackgroundJobs jobs;
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
  std::thread::id firstOn;
  jobs.Post([&] {
    firstOn = std::this_thread::get_id();
    started = true;
    // Held until a later job, which only the caller can run meanwhile, lets
    // it go (bounded, so that a fault fails the test instead of hanging it).
    for (int i = 0; i < 50000 && !release; ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
  });
  while (!started) std::this_thread::sleep_for(std::chrono::microseconds(100));
  std::vector<int> order;
  std::vector<std::thread::id> ranOn;
  for (int i = 0; i < 3; ++i) {
    jobs.Post([&, i] {
      order.push_back(i);
      ranOn.push_back(std::this_thread::get_id());
      if (i == 2) release = true;
    });
  }
  jobs.Drain();
  EXPECT_TRUE(release);
  EXPECT_NE(firstOn, caller);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (const std::thread::id id : ranOn) EXPECT_EQ(id, caller);
  // Nothing pending: returns at once, and the thread still takes new jobs.
  jobs.Drain();
  std::thread::id laterOn = caller;
  jobs.Post([&] { laterOn = std::this_thread::get_id(); });
  jobs.Wait();
  EXPECT_NE(laterOn, caller);
}

TEST(OnceJob, RunsOnceOnTheFirstAskerAndTheOthersWaitForItsEnd) {
  const std::thread::id caller = std::this_thread::get_id();
  // The background thread busy: the caller asks first and runs the work;
  // the job the thread comes to later finds it done.
  {
    BackgroundJobs jobs;
    std::atomic<bool> release{false};
    jobs.Post([&] {
      for (int i = 0; i < 50000 && !release; ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
    int runs = 0;
    std::thread::id ranOn;
    OnceJob once([&] {
      ++runs;
      ranOn = std::this_thread::get_id();
    });
    bool afterWork = false;
    jobs.Post([&] {
      once.Run();
      afterWork = runs == 1;
    });
    once.Run();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, caller);
    release = true;
    jobs.Wait();
    EXPECT_TRUE(afterWork);
    EXPECT_EQ(runs, 1);
  }
  // The thread begins it first: the caller waits for its end and then sees
  // what it wrote.
  {
    BackgroundJobs jobs;
    std::atomic<bool> begun{false};
    std::vector<int> written;
    std::thread::id ranOn = caller;
    OnceJob once([&] {
      begun = true;
      ranOn = std::this_thread::get_id();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      written.assign(1000, 7);
    });
    jobs.Post([&] { once.Run(); });
    while (!begun) std::this_thread::sleep_for(std::chrono::microseconds(100));
    once.Run();
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(written, std::vector<int>(1000, 7));
    once.Run();  // asked again: already done
    jobs.Wait();
  }
}

TEST(BackgroundJobs, SignalsOfARunAreBlockedOnTheThreadAndNotOnTheCaller) {
  BackgroundJobs jobs;
  bool interruptBlocked = false;
  bool terminateBlocked = false;
  jobs.Post([&] {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    interruptBlocked = sigismember(&mask, SIGINT) == 1;
    terminateBlocked = sigismember(&mask, SIGTERM) == 1;
  });
  jobs.Wait();
  EXPECT_TRUE(interruptBlocked);
  EXPECT_TRUE(terminateBlocked);
  sigset_t mine;
  pthread_sigmask(SIG_SETMASK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGINT), 0);
  EXPECT_EQ(sigismember(&mine, SIGTERM), 0);
}

}  // namespace
}  // namespace trema::host
