// The run folder of one host call: the names file, the deck copy and the file
// names the engine writes to.
#ifndef TREMA_HOST_RUN_FOLDER_H_
#define TREMA_HOST_RUN_FOLDER_H_

#include <filesystem>
#include <string>

namespace trema::host {

// File names inside a run folder (fixed, so that a folder can be reused and
// its results found again).
inline constexpr const char* kNamesFile = "names.dat";
inline constexpr const char* kDeckCopy = "input.dat";
inline constexpr const char* kReportFile = "report.txt";
inline constexpr const char* kPlotFile = "plot.dat";
inline constexpr const char* kProgressFile = "progress.txt";
inline constexpr const char* kMassFile = "masses.dat";
inline constexpr const char* kWorkFile = "work.tmp";
inline constexpr const char* kScratchFile = "scratch.tmp";

struct RunSetup {
  std::filesystem::path deck;        // the user's deck
  std::filesystem::path runFolder;   // where the run happens
  std::filesystem::path massFile;    // optional mass component file
  std::string preparedBy;
  std::string programVersion;
};

// The default run folder of a deck: "<deck stem>_run" beside the deck.
std::filesystem::path DefaultRunFolder(const std::filesystem::path& deck);

// Creates (or reuses) the run folder, copies the deck (and the mass component
// file) into it, removes the previous run's outputs and writes the 14-record
// names file. Returns an empty string on success, else what went wrong.
std::string PrepareRunFolder(const RunSetup& setup);

// The text of the 14-record names file.
std::string NamesFileText(const RunSetup& setup);

}  // namespace trema::host

#endif  // TREMA_HOST_RUN_FOLDER_H_
