#include "files/safe_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace trema::host {

namespace fs = std::filesystem;

namespace {

std::string Why(int error) { return std::strerror(error); }

// Writes all of `content` to `fd`. Returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view content) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Flushes `fd` to the disk (a file system that cannot is no failure) and
// closes it. Returns 0 or the errno of the step that failed.
int SyncAndClose(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0) return errno;
  return 0;
}

// Writes all of `content` to `fd`, flushes it to the disk and closes it.
// Returns 0 or the errno of the step that failed (the descriptor is closed).
int WriteAllAndClose(int fd, std::string_view content) {
  if (const int error = WriteAll(fd, content); error != 0) {
    ::close(fd);
    return error;
  }
  return SyncAndClose(fd);
}

// Writes `content` to a fresh temporary file beside `path` and renames it
// over `path`: an entry already there (a link too) is replaced, never
// followed. With `syncNow` the file is flushed to the disk and closed before
// the rename; otherwise its descriptor is left open in `fd` for the caller to
// flush and close. Returns an empty string or what went wrong (then nothing
// is left behind).
std::string WriteBeside(const fs::path& path, std::string_view content, bool syncNow, int& fd) {
  fd = -1;
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".trema-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int file = ::mkostemp(name.data(), O_CLOEXEC);
  if (file < 0) return "cannot create a file beside " + path.string() + ": " + Why(errno);
  // mkostemp creates the file for its owner only; give it the permissions a
  // new file gets under the user's umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int error = ::fchmod(file, static_cast<mode_t>(0666 & ~mask)) != 0 ? errno : 0;
  if (error == 0) error = WriteAll(file, content);
  if (error != 0) {
    ::close(file);
    ::unlink(name.data());
    return "cannot write " + path.string() + ": " + Why(error);
  }
  if (syncNow) {
    if (const int failed = SyncAndClose(file); failed != 0) {
      ::unlink(name.data());
      return "cannot write " + path.string() + ": " + Why(failed);
    }
  }
  if (::rename(name.data(), path.c_str()) != 0) {
    const int failed = errno;
    if (!syncNow) ::close(file);
    ::unlink(name.data());
    return "cannot write " + path.string() + ": " + Why(failed);
  }
  if (!syncNow) fd = file;
  return {};
}

}  // namespace

EntryKind KindOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::kNone;
  if (S_ISREG(st.st_mode)) return EntryKind::kRegular;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  return EntryKind::kSpecial;
}

std::string KindText(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISREG(st.st_mode)) return "a file";
  if (S_ISLNK(st.st_mode)) return "a link";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

std::string WriteNewFile(const fs::path& path, std::string_view content, const fs::path& shownAs) {
  const fs::path& shown = shownAs.empty() ? path : shownAs;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot create " + shown.string() + ": " + Why(errno);
  if (const int error = WriteAllAndClose(fd, content); error != 0) {
    ::unlink(path.c_str());
    return "cannot write " + shown.string() + ": " + Why(error);
  }
  return {};
}

BackgroundSync::~BackgroundSync() {
  if (jobs_ != nullptr) jobs_->Wait();
  for (Pending& file : files_) {
    if (file.fd >= 0) ::close(file.fd);
  }
}

std::string BackgroundSync::WriteNewFile(const fs::path& path, std::string_view content, const fs::path& shownAs) {
  const fs::path& shown = shownAs.empty() ? path : shownAs;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot create " + shown.string() + ": " + Why(errno);
  if (const int error = WriteAll(fd, content); error != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return "cannot write " + shown.string() + ": " + Why(error);
  }
  std::lock_guard<std::mutex> hold(mutex_);
  files_.push_back({fd, path, shown, 0});
  return {};
}

std::string BackgroundSync::ReplaceFile(const fs::path& path, std::string_view content) {
  int fd = -1;
  if (std::string problem = WriteBeside(path, content, false, fd); !problem.empty()) return problem;
  std::lock_guard<std::mutex> hold(mutex_);
  files_.push_back({fd, path, path, 0});
  return {};
}

std::string BackgroundSync::KeepFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot open " + path.string() + ": " + Why(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return path.string() + " is not a regular file";
  }
  std::lock_guard<std::mutex> hold(mutex_);
  files_.push_back({fd, path, path, 0});
  return {};
}

void BackgroundSync::StartWriteOut() {
  std::lock_guard<std::mutex> hold(mutex_);
  StartWriteOutHeld();
}

void BackgroundSync::StartWriteOutHeld() {
#if defined(__linux__)
  // An advice only (its failure is no failure): each file is still flushed
  // on its own, and that flush is checked.
  for (const Pending& file : files_) {
    if (file.fd >= 0) ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
#endif
}

void BackgroundSync::FlushAll() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Every file's write-out starts before the first flush waits.
  StartWriteOutHeld();
  for (Pending& file : files_) {
    if (file.fd < 0) continue;
    file.error = SyncAndClose(file.fd);
    file.fd = -1;
  }
}

void BackgroundSync::Start(BackgroundJobs& jobs) {
  jobs_ = &jobs;
  jobs.Post([this] { FlushAll(); });
}

std::string BackgroundSync::Finish() {
  if (jobs_ != nullptr) {
    jobs_->Drain();
    jobs_ = nullptr;
  }
  FlushAll();
  std::lock_guard<std::mutex> hold(mutex_);
  std::string problem;
  for (Pending& file : files_) {
    if (file.error != 0) {
      ::unlink(file.path.c_str());
      if (problem.empty()) problem = "cannot write " + file.shownAs.string() + ": " + Why(file.error);
    }
  }
  files_.clear();
  return problem;
}

std::string ReplaceFile(const fs::path& path, std::string_view content) {
  int fd = -1;
  return WriteBeside(path, content, true, fd);
}

bool ReadRegularFile(const fs::path& path, std::uintmax_t maxBytes, std::string& text, std::string& error,
                     bool followLink) {
  text.clear();
  // Non-blocking, so that a FIFO under the name cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    if (errno == ENOENT) {
      error = path.string() + " not found";
    } else {
      error = errno == ELOOP ? path.string() + " is a link" : "cannot read " + path.string() + ": " + Why(errno);
    }
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path.string() + " is not a regular file";
    return false;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    error = path.string() + " holds " + std::to_string(st.st_size) + " bytes, more than " +
            std::to_string(maxBytes);
    return false;
  }
  // Room for what the file holds now (it may still change while read).
  text.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_size), 1u << 28)));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot read " + path.string() + ": " + Why(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > maxBytes) {
      ::close(fd);
      error = path.string() + " holds more than " + std::to_string(maxBytes) + " bytes";
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool Identity(const fs::path& path, bool followLink, dev_t& device, ino_t& inode) {
  struct stat st {};
  if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

}  // namespace trema::host
