// Fuzz target: an arbitrary names file and mass component file with a fixed
// deck that lists its mass components. The input is split at its first two
// NUL bytes: names file, mass component file, and an optional deck. The names
// may alias one another, the deck or the mass component file, and may name the
// special entries of the private folder (a FIFO, a directory, links to the
// deck, to device nodes of its own): whatever they name, the run ends and
// leaves the files it only reads as they were.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"

namespace {

constexpr std::string_view kDeck =
    "TITLE\nFUZZ\nGRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n100,200,200,300,0,0,0\nCONS\n0,0,1\n"
    "SOIL\nCONS\n0\nBELO\n200,18,0.3,0.05\nLOAD\nHARM\nCONS\nNONQ\n30,10,10\n1,0,0,0,0,0\n0,0,0,0\nRUN\n";

// True when a record of the names file that the engine may open as a file
// (record 8 on) names a path outside the working folder: such inputs are
// skipped so that the fuzzer never writes anywhere but its private folder.
// Every line end counts (a CR-LF pair twice), so a record is never counted
// earlier than the engine counts it.
bool NamesLeaveTheFolder(std::string_view names) {
  int record = 1;
  for (const char c : names) {
    if (c == '\n' || c == '\r') {
      ++record;
    } else if (c == '/' && record >= 8) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\0');
  const std::string_view names = input.substr(0, first);
  std::string_view masses;
  std::string_view deck = kDeck;
  if (first != std::string_view::npos) {
    const std::string_view rest = input.substr(first + 1);
    const std::size_t second = rest.find('\0');
    masses = rest.substr(0, second);
    if (second != std::string_view::npos) deck = rest.substr(second + 1);
  }
  if (NamesLeaveTheFolder(names)) return 0;
  trema::fuzz::RunInPrivateFolder(names, deck, masses);
  trema::fuzz::CheckReadFilesKept(names, deck, masses);
  return 0;
}
