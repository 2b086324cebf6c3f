/*
 * Loads the engine's shared library with dlopen, keeps its handle until the object is destroyed,
 * and resolves the one entry point that Call forwards to; Call relies on a Load that returned
 * true.
 */
#include "engine_library.h"

#include <dlfcn.h>

#include <system_error>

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
  // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than during a run;
  // RTLD_LOCAL keeps the library's symbols out of later lookups.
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

int32_t EngineLibrary::Call(int32_t key, int32_t revision) const { return entry_(key, revision); }

fs::path DefaultLibraryPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, the current folder takes the place of the executable's
  // folder.
  const fs::path dir = ec ? fs::current_path() : self.parent_path();
  return dir / "libTREMA2026-COMP.so";
}

}  // namespace trema::host
