// Shared by the fuzz targets: a private working folder per process and a run
// of the whole engine on the files of one input.
#ifndef TREMA_FUZZ_FUZZ_SUPPORT_H_
#define TREMA_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trema::fuzz {

// Writes the files of one run into the private folder and runs the engine
// there with a fresh analysis model.
void RunInPrivateFolder(std::string_view names, std::string_view deck, std::string_view masses);

// Aborts (a finding for the fuzzer) when the files of the run just made break
// what every run must leave: the completion line last in the progress file,
// a report whose last message tells how the run ended, and only finite
// numbers in the plot data. Needs the standard names.
void CheckRunFiles();

// Names in the private folder that a names file may give to alias or reach a
// special file: "fifo" (a FIFO), "dir" (a directory), "link.dat" (a
// symbolic link to deck.dat), "hard.dat" (a hard link to deck.dat), "zero"
// and "null" (symbolic links to /dev/zero and /dev/null), "device" (a
// character device node of its own, where the process may make one) and
// "dangling" (a symbolic link to a missing file beside the folder). Made again before
// every run; a run must leave them as they are.
void PrepareSpecialEntries();

// Aborts when a run changed a file it may only read: names.dat, and the deck
// and the mass component file when `names` names them, hold what
// RunInPrivateFolder wrote, and the special entries are what
// PrepareSpecialEntries made.
void CheckReadFilesKept(std::string_view names, std::string_view deck, std::string_view masses);

// The names file of a standard run (deck.dat, report.out, ...).
std::string_view StandardNames();

}  // namespace trema::fuzz

#endif  // TREMA_FUZZ_FUZZ_SUPPORT_H_
