/*
 * Prepares the folder for one engine call. It picks a default location beside the deck, deletes
 * the previous run's outputs, copies the deck and the mass file in under fixed names, and writes
 * the fourteen-record names file last. Every failure is returned as a message, and an empty string
 * means success.
 */
#include "run_folder.h"

#include <fstream>
#include <system_error>

namespace trema::host {

namespace fs = std::filesystem;

fs::path DefaultRunFolder(const fs::path& deck) {
  fs::path parent = deck.parent_path();
  if (parent.empty()) parent = ".";
  // "deck.dat" with no directory gives "./deck_run"; "a/b.dat" gives "a/b_run".
  return parent / (deck.stem().string() + "_run");
}

namespace {

// A names-file record holds at most 256 characters and no line end.
std::string Record(std::string text) {
  for (char& c : text) {
    // Line ends become spaces so that one value stays one record; the cut to 256 characters
    // happens before the newline is added.
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (text.size() > 256) text.resize(256);
  return text + "\n";
}

}  // namespace

std::string NamesFileText(const RunSetup& setup) {
  std::error_code ec;
  // The absolute path is used when it can be formed, else the path as given; lexically_normal then
  // drops "." and ".." parts.
  fs::path shown = fs::absolute(setup.deck, ec);
  if (ec) shown = setup.deck;
  std::string text;
  text += Record(setup.programVersion);
  text += Record("trema command-line host");
  // Three empty records keep the later records at their fixed positions.
  text += Record("");
  text += Record("");
  text += Record("");
  text += Record(setup.preparedBy);
  text += Record(shown.lexically_normal().string());
  text += Record(kDeckCopy);
  text += Record(kReportFile);
  text += Record(kPlotFile);
  text += Record(kProgressFile);
  text += Record(kMassFile);
  text += Record(kWorkFile);
  text += Record(kScratchFile);
  return text;
}

std::string PrepareRunFolder(const RunSetup& setup) {
  std::error_code ec;
  if (!fs::is_regular_file(setup.deck, ec)) return "deck not found: " + setup.deck.string();
  fs::create_directories(setup.runFolder, ec);
  if (ec || !fs::is_directory(setup.runFolder)) {
    return "cannot create the run folder " + setup.runFolder.string() + (ec ? ": " + ec.message() : "");
  }
  // Outputs of an earlier run must not be mistaken for this run's.
  for (const char* name : {kReportFile, kPlotFile, kProgressFile, kWorkFile, kScratchFile, kMassFile}) {
    // Errors are ignored here, so a file that does not exist yet is not a failure.
    fs::remove(setup.runFolder / name, ec);
  }
  const fs::path deckCopy = setup.runFolder / kDeckCopy;
  // Keeps a deck that already is the folder's input.dat from being copied onto itself; when
  // input.dat does not exist yet, equivalent is false and the copy goes ahead.
  if (!fs::equivalent(setup.deck, deckCopy, ec)) {
    fs::copy_file(setup.deck, deckCopy, fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy the deck into the run folder: " + ec.message();
  }
  if (setup.massFile.empty()) {
    // No components to list: an empty component table.
    std::ofstream masses(setup.runFolder / kMassFile, std::ios::binary | std::ios::trunc);
    masses << "0\n";
  } else {
    if (!fs::is_regular_file(setup.massFile, ec)) return "mass component file not found: " + setup.massFile.string();
    fs::copy_file(setup.massFile, setup.runFolder / kMassFile, fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy the mass component file into the run folder: " + ec.message();
  }
  std::ofstream names(setup.runFolder / kNamesFile, std::ios::binary | std::ios::trunc);
  names << NamesFileText(setup);
  // The stream is checked only after the whole text has been written, so a failed open or write
  // shows up here.
  if (!names) return "cannot write " + (setup.runFolder / kNamesFile).string();
  return {};
}

}  // namespace trema::host
