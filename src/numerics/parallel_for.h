// Work spread over threads, where every item is computed exactly as it would
// be alone, so that the results do not depend on the number of threads.
#ifndef TREMA_NUMERICS_PARALLEL_FOR_H_
#define TREMA_NUMERICS_PARALLEL_FOR_H_

#include <cstddef>
#include <functional>

namespace trema {

// Threads an analysis may use: `configured` when positive, else TREMA_THREADS
// when it is set and positive, else the machine's cores; one when `serial`.
int AvailableThreads(int configured, bool serial);

// Calls body(begin, end) on ranges that together cover [0, count) once each,
// of `grain` items (the last one shorter), on up to `threads` threads, the
// calling thread among them; no more threads than ranges. When one thread
// does the work it takes the whole of [0, count) at once. An exception
// thrown by `body` stops the handing out of ranges and is rethrown here once
// every thread has stopped.
void ParallelFor(int threads, std::size_t count, std::size_t grain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body);

}  // namespace trema

#endif  // TREMA_NUMERICS_PARALLEL_FOR_H_
