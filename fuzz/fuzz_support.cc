#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/run_engine.h"

namespace trema::fuzz {

namespace fs = std::filesystem;

namespace {

const fs::path& PrivateFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "trema-fuzz-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    fs::current_path(made);
    return fs::path(made);
  }();
  return folder;
}

void Write(const char* name, std::string_view text) {
  std::ofstream out(PrivateFolder() / name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

std::string_view StandardNames() {
  return "2026.1\nfuzz\n\n\n\nfuzz\n/tmp/deck.dat\ndeck.dat\nreport.out\nplot.dat\nprogress.txt\nmass.dat\n"
         "work.tmp\nscratch.tmp\n";
}

void RunInPrivateFolder(std::string_view names, std::string_view deck, std::string_view masses) {
  PrivateFolder();
  Write("names.dat", names);
  Write("deck.dat", deck);
  Write("mass.dat", masses);
  // A console dialogue (short names file) must read end of input, never block.
  if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
  auto model = std::make_unique<AnalysisModel>();
  RunEngine(*model);
}

}  // namespace trema::fuzz
