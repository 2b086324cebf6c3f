// Loads the engine library at run time, as any host application does, and
// calls its one entry point.
#ifndef TREMA_HOST_ENGINE_LIBRARY_H_
#define TREMA_HOST_ENGINE_LIBRARY_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace trema::host {

class EngineLibrary {
 public:
  EngineLibrary() = default;
  ~EngineLibrary();
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;

  // Loads the library and finds _ITREMA; false with error() set otherwise.
  bool Load(const std::filesystem::path& path);
  // Calls the entry with the given guard values.
  int32_t Call(int32_t key, int32_t revision) const;
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  int32_t (*entry_)(int32_t, int32_t) = nullptr;
  std::string error_;
};

// The library beside the running executable or, failing that, in a lib*
// folder beside the executable's folder (an installed bin/trema finds
// ../lib/libTREMA2026-COMP.so); the path beside the executable when neither
// holds it.
std::filesystem::path DefaultLibraryPath();

}  // namespace trema::host

#endif  // TREMA_HOST_ENGINE_LIBRARY_H_
