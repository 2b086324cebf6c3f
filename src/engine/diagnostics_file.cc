#include "engine/diagnostics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "input/input_messages.h"

namespace trema {

bool WriteFreshFile(const std::string& path, const std::string& content, std::string& error) {
  constexpr int kFresh = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // A name that names nothing yet is created at once; what a name already
  // names is looked at first.
  int fd = open(path.c_str(), kFresh, 0644);
  if (fd < 0) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
      // A link is removed, not followed, unless it leads to a device, FIFO
      // or socket: a name that stands for one is left as it is.
      struct stat target {};
      const bool special = S_ISLNK(st.st_mode) && stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) &&
                           !S_ISDIR(target.st_mode);
      if ((!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) || special) {
        error = "not a regular file";
        return false;
      }
      if (unlink(path.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
      }
    }
    fd = open(path.c_str(), kFresh, 0644);
  }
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

namespace {

std::string TrimmedName(const std::string& name) {
  const std::size_t last = name.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

// True when `path` names the same existing file as one of the run's files
// (the deck, names.dat, the report ...): writing there would destroy it.
bool IsARunFile(const AnalysisModel& model, const std::string& path) {
  struct stat target {};
  if (stat(path.c_str(), &target) != 0) return false;
  const RunOptions& run = model.run;
  for (const std::string* name : {&run.inputFileName, &run.reportFileName, &run.plotFileName, &run.progressFileName,
                                  &run.massFileName, &run.workFileName, &run.scratchFileName}) {
    const std::string other = TrimmedName(*name);
    struct stat st {};
    if (!other.empty() && stat(other.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
      return true;
    }
  }
  struct stat names {};
  return stat("names.dat", &names) == 0 && names.st_dev == target.st_dev && names.st_ino == target.st_ino;
}

}  // namespace

void WriteDiagnosticsFile(RunContext& context, const AnalysisModel& model) {
  const std::string& name = model.run.extensions.diagnosticsFileName;
  if (name.empty()) return;
  std::string error;
  if (IsARunFile(model, name)) {
    error = "it is another file of the run";
  } else if (WriteFreshFile(name, DiagnosticsJsonLines(context.diagnostics), error)) {
    return;
  }
  for (int channel : {kConsoleChannel, model.run.reportChannel}) {
    if (channel != kConsoleChannel && !context.io.IsOpen(channel)) continue;
    context.io.Write(channel, "/,1X,'*** CANNOT WRITE DIAGNOSTICS FILE: ',A,' (',A,') ***'", {name, error});
  }
}

}  // namespace trema
