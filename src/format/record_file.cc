#include "format/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace trema::detail {
namespace {

// True when `path` names something other than a regular file, or a symbolic
// link to nothing (creating the file through it would put it elsewhere,
// out of sight of the checks made on the names). A missing name is not
// refused here: it is created or reads as missing.
bool ExistsAndIsNotRegular(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return !S_ISREG(status.st_mode);
  return ::lstat(path.c_str(), &status) == 0;
}

bool IsRegular(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Reads a regular file whole; false when it is not one or a read fails. The
// name is opened without blocking, so a FIFO put in its place meanwhile is
// refused instead of waited on.
bool ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = IsRegular(fd);
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

// Writes all of `bytes` at `offset`; false when the disk refused part of it,
// with `done` the bytes that reached the file before.
bool WriteAt(int fd, const std::string& bytes, std::uint64_t offset, std::size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Cuts the file to `size` bytes; a file already of that size is left as it
// is (a cut costs the file system far more than asking the size).
bool CutTo(int fd, std::uint64_t size) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) == size) return true;
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

// Room for `more` elements, growing geometrically as push_back does.
template <typename T>
void ReserveFor(std::vector<T>& v, std::size_t more) {
  const std::size_t needed = v.size() + more;
  if (v.capacity() < needed) v.reserve(std::max(needed, 2 * v.capacity()));
}

}  // namespace

void RecordSizes::clear() {
  blocks_.clear();
  count_ = 0;
  longSizes_.clear();
  bytes_ = 0;
}

void RecordSizes::push_back(std::uint64_t size) {
  // Storage first: a block left over by a failure below holds no size.
  if (count_ / kBlock == blocks_.size()) {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(std::make_unique_for_overwrite<std::uint16_t[]>(kBlock));
  }
  if (size >= kLong) longSizes_.push_back(size);
  blocks_[count_ / kBlock][count_ % kBlock] = size >= kLong ? kLong : static_cast<std::uint16_t>(size);
  ++count_;
  bytes_ += size;
}

void RecordSizes::resize(std::size_t count) {
  if (count >= count_) return;
  if (count_ - count <= count) {
    // Subtract the sizes of the records dropped, from the last one back.
    for (std::size_t i = count_; i > count; --i) {
      const std::uint16_t size = At(i - 1);
      if (size == kLong) {
        bytes_ -= longSizes_.back();
        longSizes_.pop_back();
      } else {
        bytes_ -= size;
      }
    }
  } else {
    // Add up the sizes of the records kept.
    std::uint64_t kept = 0;
    std::size_t longKept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint16_t size = At(i);
      if (size == kLong) {
        kept += longSizes_[longKept++];
      } else {
        kept += size;
      }
    }
    bytes_ = kept;
    longSizes_.resize(longKept);
  }
  count_ = count;
  blocks_.resize((count + kBlock - 1) / kBlock);
}

std::vector<std::string> SplitRecords(std::string_view content) {
  std::vector<std::string> result;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < content.size()) {
    const char c = content[i];
    if (c == '\n' || c == '\r') {
      result.emplace_back(content.substr(start, i - start));
      i += (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ? std::size_t{2} : std::size_t{1};
      start = i;
    } else {
      ++i;
    }
  }
  if (start < content.size()) result.emplace_back(content.substr(start));
  return result;
}

Channel::~Channel() { Close(); }

bool Channel::Open(const std::string& filePath) {
  Close();
  if (filePath.empty() || ExistsAndIsNotRegular(filePath)) return false;
  path = filePath;

  std::string content;
  if (ReadWholeFile(filePath, content)) {
    records = SplitRecords(content);
    // The disk copy can be extended in place only when it is exactly the
    // records, each ended by '\n'.
    onDisk_ = content.find('\r') == std::string::npos && (content.empty() || content.back() == '\n');
    if (onDisk_) {
      for (const std::string& record : records) recordSizes_.push_back(record.size() + 1);
      flushedEnd_ = recordSizes_.bytes();
    }
    return true;
  }

  // Missing (or unreadable): create it, so that later writes have a file.
  records.clear();
  if (!OpenWritable()) {
    path.clear();
    return false;
  }
  struct stat status {};
  onDisk_ = ::fstat(fd_, &status) == 0 && status.st_size == 0;
  flushedEnd_ = 0;
  return true;
}

bool Channel::SkipByteOrderMark() {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (records.empty() || !records.front().starts_with(kMark)) return false;
  records.front().erase(0, kMark.size());
  recordSizes_.clear();
  flushedEnd_ = 0;
  onDisk_ = false;
  return true;
}

bool Channel::OpenOutput(const std::string& filePath, bool readBack) {
  Close();
  if (filePath.empty()) return false;
  // A name that names nothing yet, not even a symbolic link, is created here
  // as a new regular file, known to be empty: the checks below are for names
  // that exist.
  if (const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666); fd >= 0) {
    fd_ = fd;
    path = filePath;
    keepRecords_ = readBack;
    onDisk_ = true;
    return true;
  }
  if (ExistsAndIsNotRegular(filePath)) return false;
  path = filePath;
  keepRecords_ = readBack;
  if (!OpenWritable()) {
    path.clear();
    return false;
  }
  // What the file holds is unknown to the channel: the first write replaces it.
  onDisk_ = false;
  return true;
}

bool Channel::Close() {
  Flush();
  bool ok = !failed_;
  if (fd_ >= 0 && ::close(fd_) != 0) ok = false;
  fd_ = -1;
  path.clear();
  records.clear();
  recordSizes_.clear();
  pending_.clear();
  pendingCallEnds_.clear();
  flushedEnd_ = 0;
  position = 0;
  pastEnd = false;
  onDisk_ = false;
  failed_ = false;
  byteLimit_ = 0;
  bytesAdded_ = 0;
  byteLimitReached_ = false;
  keepRecords_ = true;
  recordCount_ = 0;
  return ok;
}

const std::string* Channel::NextRecord() {
  if (position < records.size()) return &records[position++];
  pastEnd = true;
  return nullptr;
}

void Channel::Backspace() {
  if (pastEnd) {
    pastEnd = false;
  } else if (position > 0) {
    --position;
  }
}

void Channel::Rewind() {
  position = 0;
  pastEnd = false;
}

void Channel::Write(std::vector<std::string>&& newRecords) {
  if (byteLimit_ != 0) {
    std::uint64_t bytes = 0;
    for (const std::string& record : newRecords) bytes += record.size() + 1;
    if (byteLimitReached_ || bytesAdded_ + bytes > byteLimit_) {
      byteLimitReached_ = true;
      return;
    }
    bytesAdded_ += bytes;
  }
  pastEnd = false;
  const bool cut = position < RecordCount();
  if (keepRecords_) {
    records.resize(position);
  } else {
    recordCount_ = std::min(position, recordCount_);
  }
  if (!failed_) {
    if (!onDisk_) {
      RewriteFile();
    } else if (cut) {
      CutFileAt(position);
    }
  }
  // Room first, so that an allocation failure cannot leave the disk (or the
  // buffer) holding records the channel does not.
  if (keepRecords_) ReserveFor(records, newRecords.size());
  if (!failed_ && onDisk_ && !OpenWritable()) Fail();
  if (!failed_ && onDisk_) AppendToDisk(newRecords);
  if (keepRecords_) {
    records.insert(records.end(), std::make_move_iterator(newRecords.begin()),
                   std::make_move_iterator(newRecords.end()));
  } else {
    recordCount_ += newRecords.size();
  }
  position = RecordCount();
}

bool Channel::Flush() {
  if (failed_ || pending_.empty()) return !failed_;
  std::size_t done = 0;
  if (WriteAt(fd_, pending_, flushedEnd_, done)) {
    flushedEnd_ += pending_.size();
    pending_.clear();
    pendingCallEnds_.clear();
    return true;
  }
  // What reached the disk is kept up to the last write call it holds whole.
  const std::uint64_t reached = flushedEnd_ + done;
  for (const std::uint64_t end : pendingCallEnds_) {
    if (end <= reached) flushedEnd_ = end;
  }
  Fail();
  return false;
}

// Opens the file for writing without following it into a FIFO or device.
bool Channel::OpenWritable() {
  if (fd_ >= 0) return true;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (!IsRegular(fd)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void Channel::RewriteFile() {
  recordSizes_.clear();
  pending_.clear();
  pendingCallEnds_.clear();
  flushedEnd_ = 0;
  onDisk_ = false;
  if (!OpenWritable() || !CutTo(fd_, 0)) {
    Fail();
    return;
  }
  onDisk_ = true;
  AppendToDisk(records);
}

void Channel::CutFileAt(std::size_t recordCount) {
  // Buffered records go first, so that the disk holds every record before
  // the cut.
  if (!Flush()) return;
  recordSizes_.resize(recordCount);
  flushedEnd_ = recordSizes_.bytes();
  if (!OpenWritable() || !CutTo(fd_, flushedEnd_)) Fail();
}

// Appends the records of one write call after the last one on disk: one
// disk write now, or, writing behind, into the buffer.
void Channel::AppendToDisk(const std::vector<std::string>& newRecords) {
  if (newRecords.empty()) return;
  std::size_t bytes = 0;
  for (const std::string& record : newRecords) bytes += record.size() + 1;
  // Every allocation before the first change that stays, so that a failing
  // one changes nothing.
  pending_.reserve(pending_.size() + bytes);  // grows geometrically
  ReserveFor(pendingCallEnds_, 1);
  const std::size_t sizesBefore = recordSizes_.size();
  try {
    for (const std::string& record : newRecords) recordSizes_.push_back(record.size() + 1);
  } catch (...) {
    recordSizes_.resize(sizesBefore);
    throw;
  }
  const std::uint64_t end = recordSizes_.bytes();
  for (const std::string& record : newRecords) {
    pending_ += record;
    pending_ += '\n';
  }
  pendingCallEnds_.push_back(end);
  if (!writeBehind || pending_.size() >= kFlushBytes) Flush();
}

// Marks the file failed and cuts it back to the write calls that reached the
// disk whole, so that no partial record (a closing message cut short) stays
// on disk; buffered records are dropped.
void Channel::Fail() {
  failed_ = true;
  onDisk_ = false;
  pending_.clear();
  pendingCallEnds_.clear();
  if (fd_ >= 0) {
    const std::uint64_t whole = flushedEnd_;
    if (::ftruncate(fd_, static_cast<off_t>(whole)) != 0) {
      // Nothing more can be done for this file; the failure is already recorded.
    }
  }
}

}  // namespace trema::detail
