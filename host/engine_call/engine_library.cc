/*
 * Owns a dlopen handle to the engine's shared library and the one function pointer resolved from
 * it; Load must succeed before Call, and the destructor closes the handle. DefaultLibraryPath
 * picks the path that Load is normally given.
 */
#include "engine_call/engine_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace trema::host {

namespace fs = std::filesystem;

EngineLibrary::~EngineLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool EngineLibrary::Load(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    error_ = "engine library not found: " + path.string();
    return false;
  }
  // An absolute path, so that dlopen never searches the library path.
  const fs::path absolute = fs::absolute(path, ec);
  // RTLD_NOW resolves every undefined symbol at once, so a library with missing dependencies fails
  // here, not during a later call; RTLD_LOCAL keeps its symbols from other loads.
  handle_ = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = std::string("cannot load the engine library: ") + (why != nullptr ? why : path.string());
    return false;
  }
  void* symbol = dlsym(handle_, "_ITREMA");
  if (symbol == nullptr) {
    error_ = "the library " + path.string() + " has no entry _ITREMA";
    return false;
  }
  entry_ = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(symbol);
  return true;
}

// entry_ is null unless Load returned true, so Call must follow a successful Load.
int32_t EngineLibrary::Call(int32_t key, int32_t revision) const { return entry_(key, revision); }

fs::path DefaultLibraryPath() {
  constexpr const char* kLibraryName = "libTREMA2026-COMP.so";
  std::error_code ec;
  // /proc/self/exe names the running binary on Linux; when it cannot be read, the current
  // directory stands in.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path dir = ec ? fs::current_path() : self.parent_path();
  const fs::path beside = dir / kLibraryName;
  if (fs::exists(beside, ec)) return beside;
  // An installed host: <prefix>/bin/trema with the library in <prefix>/lib,
  // lib64 or a multiarch lib folder; the folders are tried in name order.
  std::vector<fs::path> candidates;
  for (const auto& entry : fs::directory_iterator(dir.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("lib", 0) != 0) continue;
    const fs::path library = entry.path() / kLibraryName;
    if (fs::exists(library, ec)) candidates.push_back(library);
  }
  // Paths compare element by element, so a library present in both lib and lib64 is taken from
  // lib.
  if (!candidates.empty()) return *std::min_element(candidates.begin(), candidates.end());
  // Returned even when absent, so Load reports this expected path as not found.
  return beside;
}

}  // namespace trema::host
