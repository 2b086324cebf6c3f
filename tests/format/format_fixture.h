// Temporary folders and whole-write helpers for the formatter tests.
#ifndef TREMA_TESTS_FORMAT_FORMAT_FIXTURE_H_
#define TREMA_TESTS_FORMAT_FORMAT_FIXTURE_H_

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <unistd.h>

#include "format/report_writer.h"

namespace trema::testing {

// A fresh folder under the system temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      path_ = base / ("trema_format_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
      std::error_code error;
      if (std::filesystem::create_directory(path_, error) || attempt > 1000) break;
    }
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The bytes one write of `values` by `layout` puts into a fresh file.
inline std::string Render(std::string_view layout, const FieldValues& values) {
  TempFolder folder;
  const std::string path = folder.File("out.txt");
  {
    ReportWriter writer;
    writer.Open(kReportChannel, path);
    writer.Write(kReportChannel, layout, values);
  }
  return ReadFileBytes(path);
}

}  // namespace trema::testing

#endif  // TREMA_TESTS_FORMAT_FORMAT_FIXTURE_H_
