#include "engine/diagnostics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "input/input_messages.h"

namespace trema {

bool WriteFreshFile(const std::string& path, const std::string& content, std::string& error) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      error = "not a regular file";
      return false;
    }
    if (unlink(path.c_str()) != 0) {
      error = std::strerror(errno);
      return false;
    }
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

void WriteDiagnosticsFile(AnalysisModel& model) {
  const std::string& name = model.run.extensions.diagnosticsFileName;
  if (name.empty()) return;
  std::string error;
  if (WriteFreshFile(name, DiagnosticsJsonLines(model.diagnostics), error)) return;
  for (int channel : {kConsoleChannel, model.run.reportChannel}) {
    if (channel != kConsoleChannel && !model.io.IsOpen(channel)) continue;
    model.io.Write(channel, "/,1X,'*** CANNOT WRITE DIAGNOSTICS FILE: ',A,' (',A,') ***'", {name, error});
  }
}

}  // namespace trema
