// Fuzz target: an arbitrary names file and mass component file with a fixed
// deck that lists its mass components. The input is split at its first two
// NUL bytes: names file, mass component file, and an optional deck.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"

namespace {

constexpr std::string_view kDeck =
    "TITLE\nFUZZ\nGRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n100,200,200,300,0,0,0\nCONS\n0,0,1\n"
    "SOIL\nCONS\n0\nBELO\n200,18,0.3,0.05\nLOAD\nHARM\nCONS\nNONQ\n30,10,10\n1,0,0,0,0,0\n0,0,0,0\nRUN\n";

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
  trema::fuzz::RunInPrivateFolder(names, deck, masses);
  return 0;
}
