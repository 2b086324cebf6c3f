// Fuzz target: an arbitrary input deck through the whole engine.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view deck(reinterpret_cast<const char*>(data), size);
  trema::fuzz::RunInPrivateFolder(trema::fuzz::StandardNames(), deck,
                                  "2\n1.0 0 0 0 1 1 1\n2.0 1 1 1 1 1 1\n");
  trema::fuzz::CheckRunFiles();
  return 0;
}
