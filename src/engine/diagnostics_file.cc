#include "engine/diagnostics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "input/input_messages.h"
#include "input/model_echo.h"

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

}  // namespace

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

namespace {

// Writes `content` to a new file beside `path` and renames it over `path`:
// a reader never sees half a file, and a link named `path` is replaced, not
// written through. A directory or other non-regular entry under the name is
// refused (the rename would fail on a directory and must not replace a
// device). False with `error` set on failure; nothing is left behind.
bool ReplaceWholeFile(const std::string& path, const std::string& content, std::string& error) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  std::string temporary = path + ".XXXXXX";
  std::vector<char> pattern(temporary.begin(), temporary.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = "cannot create a file in its folder";
    return false;
  }
  temporary.assign(pattern.data());
  fchmod(fd, 0644);
  std::size_t written = 0;
  bool ok = true;
  while (ok && written < content.size()) {
    const ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
    } else {
      written += static_cast<std::size_t>(n);
    }
  }
  if (close(fd) != 0) ok = false;
  if (!ok) {
    std::remove(temporary.c_str());
    error = "write failed";
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = "cannot replace it";
    return false;
  }
  return true;
}

// True when two output names of the extension records resolve to one path
// (the files need not exist yet).
bool SameOutputName(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  return pa == pb;
}

}  // namespace

void WriteModelFile(RunContext& context, const AnalysisModel& model) {
  const std::string& name = model.run.extensions.modelFileName;
  if (name.empty()) return;
  std::string error;
  const RunExtensions& ext = model.run.extensions;
  if (IsARunFile(model, name) || SameOutputName(name, ext.diagnosticsFileName) ||
      SameOutputName(name, ext.resultsFileName)) {
    error = "it is another file of the run";
  } else if (ReplaceWholeFile(name, ModelEchoJson(context, model), error)) {
    return;
  }
  for (int channel : {kConsoleChannel, model.run.reportChannel}) {
    if (channel != kConsoleChannel && !context.io.IsOpen(channel)) continue;
    context.io.Write(channel, "/,1X,'*** CANNOT WRITE MODEL FILE: ',A,' (',A,') ***'", {name, error});
  }
}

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
