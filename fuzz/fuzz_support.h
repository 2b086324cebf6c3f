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

// The names file of a standard run (deck.dat, report.out, ...).
std::string_view StandardNames();

}  // namespace trema::fuzz

#endif  // TREMA_FUZZ_FUZZ_SUPPORT_H_
