#include "format/report_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "format/field_format.h"
#include "format/layout.h"
#include "format/layout_walk.h"
#include "format/record_file.h"

namespace trema {

Cell Cell::FromText(std::string_view text) {
  Cell cell;
  for (std::size_t i = 0; i < cell.chars.size() && i < text.size(); ++i) cell.chars[i] = text[i];
  return cell;
}

Cell Cell::FromChar(char c) {
  Cell cell;
  cell.chars[0] = c;
  return cell;
}

void AppendCells(FieldValues& values, std::span<const Cell> cells) {
  values.reserve(values.size() + cells.size());
  for (const Cell& cell : cells) values.emplace_back(cell);
}

void AppendCellTargets(std::vector<ReadTarget>& targets, std::span<Cell> cells) {
  targets.reserve(targets.size() + cells.size());
  for (Cell& cell : cells) targets.push_back(ReadTarget::CellOf(&cell));
}

namespace {

using detail::ItemKind;
using detail::Layout;
using detail::LayoutItem;

// Formats one value into the field of one data item, at the end of `record`.
// A value of a kind the field cannot show (text in a numeric field, a real in
// an I field, a number in an A field) fills the field with asterisks.
void AppendField(std::string& record, const LayoutItem& item, const FieldValue& value, int scale) {
  using Kind = FieldValue::Kind;
  const bool numeric = value.kind() == Kind::kInteger || value.kind() == Kind::kReal;
  const double real = value.kind() == Kind::kInteger ? static_cast<double>(value.integer()) : value.real();
  switch (item.kind) {
    case ItemKind::kInteger:
      if (value.kind() != Kind::kInteger) return detail::AppendAsterisks(record, item.width);
      return detail::AppendInteger(record, value.integer(), item.width, item.digits);
    case ItemKind::kFixed:
      if (!numeric) return detail::AppendAsterisks(record, item.width);
      return detail::AppendFixed(record, real, item.width, item.digits);
    case ItemKind::kExponent:
      if (!numeric) return detail::AppendAsterisks(record, item.width);
      return detail::AppendExponent(record, real, item.width, item.digits, scale);
    default:
      if (numeric) return detail::AppendAsterisks(record, item.width < 0 ? 1 : item.width);
      return detail::AppendText(record, value.text(), item.width);
  }
}

// Output over the layout walk: produces the columns and records of one write.
class RecordWriter {
 public:
  explicit RecordWriter(std::span<const FieldValue> values) : values_(values) { current_.reserve(kRecordCapacity); }

  std::vector<std::string> Run(const Layout& layout) {
    detail::WalkLayout(layout, values_.size(), *this);
    EndRecord();
    return std::move(records_);
  }

  // Steps of the walk (LayoutVisitor).
  void Blank(int count) { current_.append(static_cast<std::size_t>(count), ' '); }
  void Literal(std::string_view text) { current_ += text; }
  void Scale(int scale) { scale_ = scale; }
  bool RecordEnd() {
    EndRecord();
    return true;
  }
  bool Field(const LayoutItem& item, std::size_t index) {
    AppendField(current_, item, values_[index], scale_);
    return true;
  }

 private:
  // The record is built in one buffer kept for the whole call and stored at
  // its own size, so that records held by a channel take no spare room.
  void EndRecord() {
    records_.emplace_back(current_);
    current_.clear();
  }

  // Room for a usual record, so that the buffer is not reallocated as it grows.
  static constexpr std::size_t kRecordCapacity = 160;

  std::span<const FieldValue> values_;
  int scale_ = 0;
  std::string current_;
  std::vector<std::string> records_;
};

// The columns of one field of a record: `width` columns from `start`, blanks
// beyond the end of the record.
class FieldColumns {
 public:
  FieldColumns(std::string_view record, std::size_t start, std::size_t width)
      : record_(record), start_(start), width_(width) {}
  std::size_t size() const { return width_; }
  char operator[](std::size_t i) const { return start_ + i < record_.size() ? record_[start_ + i] : ' '; }

 private:
  std::string_view record_;
  std::size_t start_;
  std::size_t width_;
};

// Stores one field read with an A item into a cell or text target.
void StoreText(const FieldColumns& field, const ReadTarget& target) {
  const std::size_t w = field.size();
  if (target.kind() == ReadTarget::Kind::kCell) {
    Cell cell;
    const std::size_t from = w >= 4 ? w - 4 : 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(w, 4); ++i) cell.chars[i] = field[from + i];
    *target.cell() = cell;
    return;
  }
  const auto length = static_cast<std::size_t>(std::max(target.length(), 0));
  std::string& text = *target.text();
  text.resize(length);
  if (w >= length) {
    for (std::size_t i = 0; i < length; ++i) text[i] = field[w - length + i];
  } else {
    for (std::size_t i = 0; i < length; ++i) text[i] = i < w ? field[i] : ' ';
  }
}

// Input over the layout walk: consumes the columns of records handed out by
// `fetch`, one record to start with and one more at each record end.
template <typename Fetch>
class RecordReader {
 public:
  RecordReader(std::span<const ReadTarget> targets, Fetch& fetch) : targets_(targets), fetch_(fetch) {}

  ReadOutcome Run(const Layout& layout) {
    if (!NextRecord()) return ReadOutcome::kEndOfFile;
    detail::WalkLayout(layout, targets_.size(), *this);
    return outcome_;
  }

  // Steps of the walk (LayoutVisitor).
  void Blank(int count) { column_ += static_cast<std::size_t>(count); }
  void Literal(std::string_view text) { column_ += text.size(); }
  void Scale(int /*scale*/) {}
  bool RecordEnd() { return NextRecord(); }
  bool Field(const LayoutItem& item, std::size_t index) {
    if (Store(item, targets_[index])) return true;
    outcome_ = ReadOutcome::kBadField;
    return false;
  }

 private:
  bool NextRecord() {
    column_ = 0;
    if (!fetch_(record_)) {
      outcome_ = ReadOutcome::kEndOfFile;
      return false;
    }
    return true;
  }

  // The next w columns of the record, blank-padded beyond its end.
  std::string Columns(std::size_t width) {
    std::string field(width, ' ');
    if (column_ < record_.size()) {
      const std::size_t n = std::min(width, record_.size() - column_);
      std::copy_n(record_.begin() + static_cast<std::ptrdiff_t>(column_), n, field.begin());
    }
    column_ += width;
    return field;
  }

  bool Store(const LayoutItem& item, const ReadTarget& target) {
    const bool noPlace = (target.kind() == ReadTarget::Kind::kReal && target.real() == nullptr) ||
                         (target.kind() == ReadTarget::Kind::kCell && target.cell() == nullptr) ||
                         (target.kind() == ReadTarget::Kind::kText && target.text() == nullptr);
    if (noPlace) {
      // A target without storage takes its columns and keeps nothing.
      Columns(item.width >= 0 ? static_cast<std::size_t>(item.width) : 0);
      return true;
    }
    if (item.kind == ItemKind::kText) {
      std::size_t width = 4;
      if (item.width >= 0) {
        width = static_cast<std::size_t>(item.width);
      } else if (target.kind() == ReadTarget::Kind::kText) {
        width = static_cast<std::size_t>(std::max(target.length(), 0));
      }
      const FieldColumns field(record_, column_, width);
      column_ += width;
      if (target.kind() == ReadTarget::Kind::kReal) return false;
      StoreText(field, target);
      return true;
    }
    const std::string field = Columns(static_cast<std::size_t>(item.width));
    if (target.kind() != ReadTarget::Kind::kReal) return false;
    const int decimals = item.kind == ItemKind::kInteger ? 0 : std::max(item.digits, 0);
    return detail::ParseRealField(field, decimals, *target.real());
  }

  std::span<const ReadTarget> targets_;
  Fetch& fetch_;
  // The record being read: a channel's own record, or a console line held by
  // `fetch`; it stays as it is for the whole read.
  std::string_view record_;
  std::size_t column_ = 0;
  ReadOutcome outcome_ = ReadOutcome::kOk;
};

// The layouts parsed without fault, shared by every writer of the process:
// a layout text is parsed once, not once per run. The run's layouts are
// constant texts, so the table stays small; past kMaxShared layouts (texts
// made up at run time), a writer keeps those it parses to itself. Safe for
// writers on several threads; a layout is never removed, so the references
// handed out stay valid for the life of the process.
class SharedLayouts {
 public:
  // A layout and the text it was parsed from, kept together.
  struct Entry {
    std::string text;
    Layout layout;
  };

  const Entry* Find(std::string_view text) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = table_.find(text);
    return it == table_.end() ? nullptr : it->second.get();
  }

  // Takes `parsed` into the table and returns its entry (or the equal one
  // another thread put there first); null, with `parsed` left alone, when
  // full.
  const Entry* Add(std::string_view text, std::unique_ptr<Layout>& parsed) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = table_.find(text); it != table_.end()) return it->second.get();
    if (table_.size() >= kMaxShared) return nullptr;
    auto entry = std::make_unique<Entry>(Entry{std::string(text), std::move(*parsed)});
    parsed.reset();
    const Entry* kept = entry.get();
    // The key views the entry's own copy of the text.
    const std::string_view key(entry->text);
    table_.emplace(key, std::move(entry));
    return kept;
  }

 private:
  static constexpr std::size_t kMaxShared = 4096;

  mutable std::mutex mutex_;
  std::unordered_map<std::string_view, std::unique_ptr<Entry>> table_;
};

SharedLayouts& TheSharedLayouts() {
  static SharedLayouts layouts;
  return layouts;
}

// One line of the console; "\n", "\r\n" and a lone "\r" end it. False at the
// end of input with nothing read.
bool ReadConsoleLine(std::FILE* in, std::string& line) {
  line.clear();
  if (in == nullptr) return false;
  int c = std::fgetc(in);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (c == '\r') {
      const int following = std::fgetc(in);
      if (following != '\n' && following != EOF) std::ungetc(following, in);
      break;
    }
    line.push_back(static_cast<char>(c));
    c = std::fgetc(in);
  }
  return true;
}

// Numbers of a free-format record: items separated by blanks, tabs or commas.
std::vector<std::string_view> FreeItems(std::string_view record) {
  std::vector<std::string_view> items;
  std::size_t i = 0;
  while (i < record.size()) {
    while (i < record.size() && (record[i] == ' ' || record[i] == '\t' || record[i] == ',')) ++i;
    const std::size_t start = i;
    while (i < record.size() && record[i] != ' ' && record[i] != '\t' && record[i] != ',') ++i;
    if (i > start) items.push_back(record.substr(start, i - start));
  }
  return items;
}

// Buffered records of every channel to the disk, the progress file's last.
void FlushInOrder(const std::map<int, std::unique_ptr<detail::Channel>>& channels) {
  for (const auto& [channel, file] : channels) {
    if (channel != kProgressChannel) file->Flush();
  }
  if (const auto it = channels.find(kProgressChannel); it != channels.end()) it->second->Flush();
}

// Bytes the records take in a file (each ends with a line end).
std::size_t RecordBytes(const std::vector<std::string>& records) {
  std::size_t bytes = 0;
  for (const std::string& record : records) bytes += record.size() + 1;
  return bytes;
}

}  // namespace

ReportWriter::ReportWriter() : consoleIn_(stdin), consoleOut_(stdout) {}

ReportWriter::~ReportWriter() { CloseAll(); }

bool ReportWriter::Open(int channel, const std::string& path) {
  auto opened = std::make_unique<detail::Channel>();
  opened->writeBehind = WritesBehind(channel);
  if (!opened->Open(path)) {
    channels_.erase(channel);
    return false;
  }
  channels_[channel] = std::move(opened);
  return true;
}

void ReportWriter::SetByteLimit(int channel, std::uint64_t bytes) {
  if (detail::Channel* file = Find(channel)) file->SetByteLimit(bytes);
}

bool ReportWriter::ByteLimitReached(int channel) const {
  const detail::Channel* file = Find(channel);
  return file != nullptr && file->byteLimitReached();
}

bool ReportWriter::SkipByteOrderMark(int channel) {
  detail::Channel* opened = Find(channel);
  return opened != nullptr && opened->SkipByteOrderMark();
}

bool ReportWriter::OpenOutput(int channel, const std::string& path, bool readBack) {
  auto opened = std::make_unique<detail::Channel>();
  opened->writeBehind = WritesBehind(channel);
  if (!opened->OpenOutput(path, readBack)) {
    channels_.erase(channel);
    return false;
  }
  channels_[channel] = std::move(opened);
  return true;
}

bool ReportWriter::Close(int channel) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return true;
  if (channel == kProgressChannel && it->second->writeBehind) FlushInOrder(channels_);
  const bool ok = it->second->Close();
  channels_.erase(it);
  return ok;
}

bool ReportWriter::WriteFailed(int channel) const {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return false;
  // The progress file's buffered records never reach the disk before the
  // other files'.
  if (channel == kProgressChannel && it->second->writeBehind) FlushInOrder(channels_);
  // Buffered records are tried first, so that the answer covers every write
  // made so far (the records the channel holds do not change).
  it->second->Flush();
  return it->second->failed();
}

void ReportWriter::SetWriteBehind(bool writeBehind) {
  writeBehind_ = writeBehind;
  UpdateWriteBehind();
}

void ReportWriter::SetProgressWrittenBehind(bool progressBehind) {
  progressBehind_ = progressBehind;
  UpdateWriteBehind();
}

void ReportWriter::UpdateWriteBehind() {
  // A progress file that stops writing behind takes its buffered records to
  // the disk after the other files' (which may still write behind).
  const bool progressStops = !WritesBehind(kProgressChannel);
  if (progressStops && Find(kProgressChannel) != nullptr) FlushAll();
  for (auto& [channel, file] : channels_) {
    if (!WritesBehind(channel)) file->Flush();
    file->writeBehind = WritesBehind(channel);
  }
}

bool ReportWriter::WritesBehind(int channel) const {
  return writeBehind_ && (channel != kProgressChannel || progressBehind_);
}

void ReportWriter::FlushAll() { FlushInOrder(channels_); }

void ReportWriter::CloseAll() {
  FlushInOrder(channels_);
  channels_.clear();
}

bool ReportWriter::IsOpen(int channel) const { return channel == kConsoleChannel || Find(channel) != nullptr; }

detail::Channel* ReportWriter::Find(int channel) {
  const auto it = channels_.find(channel);
  return it == channels_.end() ? nullptr : it->second.get();
}

const detail::Channel* ReportWriter::Find(int channel) const {
  const auto it = channels_.find(channel);
  return it == channels_.end() ? nullptr : it->second.get();
}

const detail::Layout& ReportWriter::Parsed(std::string_view layout) {
  // Most layouts are constant texts handed over again and again: the one
  // last found for a text at the same place is taken once the texts agree.
  if (const auto it = recentLayouts_.find(layout.data()); it != recentLayouts_.end() && it->second.text == layout) {
    return *it->second.layout;
  }
  const RecentLayout found = Find(layout);
  if (recentLayouts_.size() >= kMaxRecentLayouts) recentLayouts_.clear();
  recentLayouts_[layout.data()] = found;
  return *found.layout;
}

ReportWriter::RecentLayout ReportWriter::Find(std::string_view layout) {
  SharedLayouts& shared = TheSharedLayouts();
  if (const SharedLayouts::Entry* known = shared.Find(layout)) return {known->text, &known->layout};
  if (const auto it = layoutCache_.find(layout); it != layoutCache_.end()) return {it->first, it->second.get()};
  auto parsed = std::make_unique<detail::Layout>();
  if (!detail::ParseLayout(layout, *parsed)) {
    // A faulty layout is a programming error; say so once, where a developer
    // sees it, and use what could be parsed.
    std::fprintf(stderr, "trema: %s\n", parsed->error.c_str());
  } else if (const SharedLayouts::Entry* kept = shared.Add(layout, parsed)) {
    return {kept->text, &kept->layout};
  }
  const auto [it, added] = layoutCache_.emplace(std::string(layout), std::move(parsed));
  return {it->first, it->second.get()};
}

void ReportWriter::Write(int channel, std::string_view layout, std::span<const FieldValue> values) {
  detail::Channel* file = Find(channel);
  if (file == nullptr && channel != kConsoleChannel) return;
  std::vector<std::string> records = RecordWriter(values).Run(Parsed(layout));
  if (file != nullptr) {
    // What a progress record says has happened is on the disk before it:
    // before each record, or, with the progress file written behind, before
    // its buffer goes to the disk.
    if (channel == kProgressChannel && writeBehind_ &&
        (!progressBehind_ || file->pendingBytes() + RecordBytes(records) >= detail::Channel::kFlushBytes)) {
      FlushAll();
    }
    file->Write(std::move(records));
    return;
  }
  if (consoleOut_ == nullptr) return;
  for (const std::string& record : records) {
    std::fwrite(record.data(), 1, record.size(), consoleOut_);
    std::fputc('\n', consoleOut_);
  }
  std::fflush(consoleOut_);
}

void ReportWriter::Write(int channel, std::string_view layout, std::initializer_list<FieldValue> values) {
  Write(channel, layout, std::span<const FieldValue>(values.begin(), values.size()));
}

void ReportWriter::WriteEmptyLine(int channel) { Write(channel, "", std::span<const FieldValue>()); }

ReadOutcome ReportWriter::Read(int channel, std::string_view layout, std::span<const ReadTarget> targets) {
  detail::Channel* file = Find(channel);
  if (file == nullptr && channel != kConsoleChannel) return ReadOutcome::kEndOfFile;
  const detail::Layout& parsed = Parsed(layout);
  if (file != nullptr) {
    auto fetch = [file](std::string_view& record) {
      const std::string* next = file->NextRecord();
      if (next == nullptr) return false;
      record = *next;
      return true;
    };
    return RecordReader<decltype(fetch)>(targets, fetch).Run(parsed);
  }
  std::string line;
  auto fetch = [this, &line](std::string_view& record) {
    if (!ReadConsoleLine(consoleIn_, line)) return false;
    record = line;
    return true;
  };
  return RecordReader<decltype(fetch)>(targets, fetch).Run(parsed);
}

ReadOutcome ReportWriter::Read(int channel, std::string_view layout, std::initializer_list<ReadTarget> targets) {
  return Read(channel, layout, std::span<const ReadTarget>(targets.begin(), targets.size()));
}

ReadOutcome ReportWriter::ReadFree(int channel, std::span<double> targets) {
  detail::Channel* file = Find(channel);
  if (file == nullptr && channel != kConsoleChannel) return ReadOutcome::kEndOfFile;
  std::string record;
  const auto fetch = [&]() {
    if (file == nullptr) return ReadConsoleLine(consoleIn_, record);
    const std::string* next = file->NextRecord();
    if (next == nullptr) return false;
    record = *next;
    return true;
  };
  std::size_t filled = 0;
  do {
    if (!fetch()) return ReadOutcome::kEndOfFile;
    for (const std::string_view item : FreeItems(record)) {
      if (filled >= targets.size()) break;
      if (!detail::ParseRealField(item, 0, targets[filled])) return ReadOutcome::kBadField;
      ++filled;
    }
  } while (filled < targets.size());
  return ReadOutcome::kOk;
}

void ReportWriter::Backspace(int channel) {
  if (detail::Channel* file = Find(channel)) file->Backspace();
}

std::size_t ReportWriter::RecordPosition(int channel) const {
  const detail::Channel* file = Find(channel);
  return file == nullptr ? 0 : file->position;
}

std::string_view ReportWriter::LastRecord(int channel) const {
  const detail::Channel* file = Find(channel);
  if (file == nullptr || file->position == 0 || file->position > file->records.size()) return {};
  return file->records[file->position - 1];
}

std::vector<std::string> ReportWriter::Format(std::string_view layout, std::span<const FieldValue> values) {
  return RecordWriter(values).Run(Parsed(layout));
}

void ReportWriter::Rewind(int channel) {
  if (detail::Channel* file = Find(channel)) file->Rewind();
}

void ReportWriter::SetConsoleStreams(std::FILE* in, std::FILE* out) {
  consoleIn_ = in;
  consoleOut_ = out;
}

bool ReportWriter::ConsoleIsInteractive() const {
  if (consoleInteractive_ >= 0) return consoleInteractive_ == 1;
  if (consoleIn_ == nullptr) return false;
  const int fd = ::fileno(consoleIn_);
  return fd >= 0 && ::isatty(fd) == 1;
}

void ReportWriter::SetConsoleInteractive(bool interactive) { consoleInteractive_ = interactive ? 1 : 0; }

}  // namespace trema
