// The allocator settings of a trema process.
#ifndef TREMA_HOST_PROCESS_MEMORY_H_
#define TREMA_HOST_PROCESS_MEMORY_H_

namespace trema::host {

// A run allocates and frees buffers of a megabyte and more again and again
// (report, page, results), and every fresh page costs a fault, which under
// virtualisation is several microseconds. So the process keeps what it frees
// for its next allocations (one heap for all its threads, no trimming, large
// blocks from the heap too) and grows the heap once, by a reserve advised
// for large pages where the system offers them. Nothing here changes what a
// run computes or writes; on systems without these controls it does nothing.
void TuneProcessMemory();

}  // namespace trema::host

#endif  // TREMA_HOST_PROCESS_MEMORY_H_
