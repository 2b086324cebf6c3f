/*
 * Runs a callback over fixed ranges of an index space on threads started for each call. Every
 * worker, the calling thread among them as worker 0, claims the next range index from a shared
 * atomic counter until none remain or one has failed. Each worker writes only its own exception
 * slot, so no lock is needed.
 */
#include "numerics/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace trema {

int AvailableThreads(int configured, bool serial) {
  if (serial) return 1;
  int threads = configured;
  if (threads <= 0) {
    if (const char* env = std::getenv("TREMA_THREADS"); env != nullptr) threads = std::atoi(env);
  }
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(threads, 1);
}

void ParallelFor(int threads, std::size_t count, std::size_t grain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body) {
  if (count == 0) return;
  grain = std::max<std::size_t>(grain, 1);
  const std::size_t ranges = (count + grain - 1) / grain;
  const auto workers = static_cast<std::size_t>(std::clamp<std::size_t>(
      static_cast<std::size_t>(std::max(threads, 1)), std::size_t{1}, ranges));
  if (workers == 1) {
    body(0, count);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::exception_ptr> errors(workers);
  auto work = [&](std::size_t t) {
    try {
      // Which thread takes a range varies from run to run, but the bounds depend only on count and
      // grain; count 10, grain 4 gives three ranges: [0,4), [4,8), [8,10).
      for (std::size_t r = next++; r < ranges && !failed; r = next++) {
        body(r * grain, std::min(count, (r + 1) * grain));
      }
    } catch (...) {
      errors[t] = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  for (std::size_t t = 1; t < workers; ++t) {
    // A thread that cannot be started leaves its ranges to the others.
    try {
      pool.emplace_back(work, t);
    } catch (const std::system_error&) {
      break;
    }
  }
  // The caller works too, so the ranges are still all done if no thread could be started.
  work(0);
  for (std::thread& th : pool) th.join();
  // When several workers failed, only the exception of the lowest-numbered one is rethrown.
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace trema
