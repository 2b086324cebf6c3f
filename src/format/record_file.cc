#include "format/record_file.h"

#include <filesystem>
#include <system_error>

namespace trema::detail {
namespace {

bool ReadWholeFile(std::FILE* file, std::string& content) {
  content.clear();
  char buffer[65536];
  while (true) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    content.append(buffer, n);
    if (n < sizeof buffer) return std::ferror(file) == 0;
  }
}

void WriteRecord(std::FILE* file, const std::string& record) {
  if (!record.empty()) std::fwrite(record.data(), 1, record.size(), file);
  std::fputc('\n', file);
}

}  // namespace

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
  if (filePath.empty()) return false;
  std::error_code error;
  if (std::filesystem::is_directory(filePath, error)) return false;
  path = filePath;

  if (std::FILE* in = std::fopen(filePath.c_str(), "rb")) {
    std::string content;
    const bool readOk = ReadWholeFile(in, content);
    std::fclose(in);
    if (readOk) {
      records = SplitRecords(content);
      // The disk copy can be extended in place only when it is exactly the
      // records, each ended by '\n'.
      onDisk_ = content.find('\r') == std::string::npos && (content.empty() || content.back() == '\n');
      if (onDisk_) {
        std::uint64_t end = 0;
        for (const std::string& record : records) {
          end += record.size() + 1;
          recordEnds_.push_back(end);
        }
      }
      return true;
    }
  }

  // Missing (or unreadable): create it, so that later writes have a file.
  std::FILE* created = std::fopen(filePath.c_str(), "ab");
  if (created == nullptr) {
    path.clear();
    return false;
  }
  append_ = created;
  onDisk_ = std::filesystem::file_size(filePath, error) == 0 && !error;
  return true;
}

void Channel::Close() {
  if (append_ != nullptr) std::fclose(append_);
  append_ = nullptr;
  path.clear();
  records.clear();
  recordEnds_.clear();
  position = 0;
  pastEnd = false;
  onDisk_ = false;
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

void Channel::Write(const std::vector<std::string>& newRecords) {
  pastEnd = false;
  if (!onDisk_) {
    records.resize(position);
    RewriteFile();
  } else if (position < records.size()) {
    records.resize(position);
    CutFileAt(position);
  }
  if (append_ == nullptr && onDisk_) OpenAppend();
  std::uint64_t end = recordEnds_.empty() ? 0 : recordEnds_.back();
  for (const std::string& record : newRecords) {
    records.push_back(record);
    if (append_ != nullptr) {
      WriteRecord(append_, record);
      end += record.size() + 1;
      recordEnds_.push_back(end);
    }
  }
  position = records.size();
  if (append_ != nullptr) std::fflush(append_);
}

void Channel::RewriteFile() {
  if (append_ != nullptr) std::fclose(append_);
  append_ = std::fopen(path.c_str(), "wb");
  recordEnds_.clear();
  onDisk_ = append_ != nullptr;
  if (append_ == nullptr) return;
  std::uint64_t end = 0;
  for (const std::string& record : records) {
    WriteRecord(append_, record);
    end += record.size() + 1;
    recordEnds_.push_back(end);
  }
  std::fflush(append_);
}

void Channel::CutFileAt(std::size_t recordCount) {
  if (append_ != nullptr) std::fclose(append_);
  append_ = nullptr;
  recordEnds_.resize(recordCount);
  std::error_code error;
  std::filesystem::resize_file(path, recordEnds_.empty() ? 0 : recordEnds_.back(), error);
  if (error) {
    RewriteFile();
    return;
  }
  OpenAppend();
}

void Channel::OpenAppend() {
  append_ = std::fopen(path.c_str(), "ab");
  if (append_ == nullptr) onDisk_ = false;
}

}  // namespace trema::detail
