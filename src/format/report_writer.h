// The fixed-column record formatter through which every text file of a run is
// written and every fixed-column record is read.
//
// A caller hands a channel, a record layout in the classic notation
// ('1X,I3,6X,F7.3', `nX`, `Iw`, `Iw.m`, `Fw.d`, `Ew.d`, `kP`, `Aw`, `A`, quoted
// literals, `/`, repeat groups `n(`...`)`) and a list of values. Layouts are
// parsed once per process and kept by their text (layout.h describes the
// notation).
// Literals: a doubled apostrophe inside a literal writes one apostrophe
// ('POISSON''S'); a single apostrophe ends the literal only when a comma, a
// closing parenthesis or the end of the layout follows it, so 'POISSON'S' also
// writes POISSON'S.
//
// Output. `/`, each reversion and the end of the call end a record; every
// record, even an empty one, ends with '\n'. Each data item takes the next
// value; when the values run out, output stops at the next data item or at the
// end of the layout, and the literals, blanks and `/` met before that are still
// written. When the layout ends and values remain, the record ends and the
// layout resumes at the last top-level repeat group (with its count), or at its
// first item when it has none; a layout that used no value in a whole pass is
// not repeated. `kP` scales the E fields that follow it, across reversion, until
// the next `kP`; F fields are never scaled. Field rules:
//   - Iw, Iw.m: right-justified, at least m digits; w asterisks on overflow.
//     I fields take integer values only.
//   - Fw.d: rounded to d decimals; the zero before the point of a value below 1
//     is dropped when the field is one column short (F5.3 of -0.5 is "-.500").
//   - Ew.d: 0.123E+04 at scale 0, 1.23450E+03 at 1P; a three-digit exponent
//     drops the E (0.123+100); zero has exponent +00; at scale 0 the leading
//     zero is dropped when the field is one column short.
//   - F and E round the exact binary value of the double, a tie going away from
//     zero (F5.2 of 0.125 is " 0.13"); a negative value that rounds to zero has
//     no minus sign (F5.2 of -0.001 is " 0.00"); NaN and infinities are written
//     "NaN", "Inf", "-Inf" right-justified, or w asterisks when w is too small.
//     An integer value in an F or E field is written as the equal real.
//   - Aw: the leftmost w characters of a longer text, a shorter one
//     right-justified; a cell is a text of four characters. A: the text as is.
//   - A value of a kind the field cannot show (a real or a text in an I field,
//     a text in an F or E field, a number in an A field) fills the field with
//     asterisks, so that the mistake shows in the report.
// There is no limit on the length of a record.
//
// Input. A read takes one record per pass of the layout and skips what is left
// of it; `/` moves to the next record; when the layout ends and targets remain
// the read goes on with the next record at the reversion point. A record shorter
// than the columns asked for reads as if padded with blanks.
//   - Aw into a cell: w >= 4 gives the last four of the w columns, w < 4 the w
//     characters followed by blanks (so 20A4 into one cell takes columns 1-4).
//     Aw into a text of length L: the last L of the w columns when w >= L, else
//     the w columns followed by blanks.
//   - Fw.d into a real: blanks are ignored and an all-blank field is 0; an
//     optional sign, digits with an optional point, an optional exponent (E or D
//     and an optionally signed integer, or a sign and an integer: 1.5+3). Without
//     a point the last d digits are decimals (F20.0: an integer). An exponent
//     beyond the double range gives +-infinity (1E999) or 0 (1E-999). Anything
//     else is badField, with the record consumed (a caller may Backspace and read
//     it again as text).
//   - A numeric field into a cell or text target, or an A field into a real, is
//     badField.
//   - endOfFile when no record is left, and again on every later read.
// Line ends "\n", "\r\n" and a lone "\r" all end a record; any other byte,
// NUL included, is an ordinary character.
//
// Channels are small integers naming an open sequential text file:
//   0 console, 2 names file, 4 input deck, 6 plot data file, 7 work file,
//   8 scratch file, 9 mass component file, 16 report, 19 progress file.
// A channel behaves like a sequential file of records: reading advances one
// record per layout pass, `Backspace` steps back one record, `Rewind` goes to
// the first record, and a write truncates the file after the current record
// (writing after a rewind starts the file anew; opening a file and writing
// replaces what a previous run left in it). Every record written reaches
// the disk at once, so a host watching the progress file sees it live; a
// writer that writes behind (SetWriteBehind) buffers the other files (and the
// progress file too when no host watches it: SetProgressWrittenBehind). After a
// read met the end of the file, one `Backspace` steps back over the end only
// (the next read meets the end again); a second one steps back one record.
// Writes to a channel that is not open are dropped; reads from it give
// endOfFile. Channel 0, unless a file is opened on it, is the console:
// records are written to the console output and lines are read from the
// console input (end of input: endOfFile); `Backspace` and `Rewind` do nothing
// there.
#ifndef TREMA_FORMAT_REPORT_WRITER_H_
#define TREMA_FORMAT_REPORT_WRITER_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trema {

// A 4-byte character cell: up to four characters, blank-padded on the right.
// Keywords are held one per cell; 80-column lines one character per cell.
struct Cell {
  std::array<char, 4> chars{' ', ' ', ' ', ' '};

  Cell() = default;
  // The first four characters of `text`, blank-padded.
  static Cell FromText(std::string_view text);
  // A cell holding one character followed by three blanks.
  static Cell FromChar(char c);
  std::string_view view() const { return std::string_view(chars.data(), 4); }
  char first() const { return chars[0]; }
  bool operator==(const Cell& other) const = default;
};

// One value handed to the formatter for output.
class FieldValue {
 public:
  enum class Kind { kInteger, kReal, kText, kCell };

  FieldValue(int value) : kind_(Kind::kInteger), integer_(value) {}          // NOLINT
  FieldValue(double value) : kind_(Kind::kReal), real_(value) {}             // NOLINT
  FieldValue(std::string_view text) : kind_(Kind::kText), text_(text) {}     // NOLINT
  FieldValue(const char* text) : kind_(Kind::kText), text_(text ? text : "") {}  // NOLINT
  FieldValue(const std::string& text) : kind_(Kind::kText), text_(text) {}   // NOLINT
  FieldValue(const Cell& cell) : kind_(Kind::kCell), text_(cell.view()) {}   // NOLINT

  Kind kind() const { return kind_; }
  int integer() const { return integer_; }
  double real() const { return real_; }
  // Text of a text value or the four characters of a cell.
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  int integer_ = 0;
  double real_ = 0.0;
  std::string text_;
};

using FieldValues = std::vector<FieldValue>;

// Appends one FieldValue per cell (for `80A1`-style writes of lines and titles).
void AppendCells(FieldValues& values, std::span<const Cell> cells);

// Where a read stores one field.
class ReadTarget {
 public:
  static ReadTarget Real(double* target) { return ReadTarget(Kind::kReal, target, nullptr, nullptr, 0); }
  static ReadTarget CellOf(Cell* target) { return ReadTarget(Kind::kCell, nullptr, target, nullptr, 0); }
  // A text value of fixed length `length` (the read string always has that length).
  static ReadTarget Text(std::string* target, int length) {
    return ReadTarget(Kind::kText, nullptr, nullptr, target, length);
  }

  enum class Kind { kReal, kCell, kText };
  Kind kind() const { return kind_; }
  double* real() const { return real_; }
  Cell* cell() const { return cell_; }
  std::string* text() const { return text_; }
  int length() const { return length_; }

 private:
  ReadTarget(Kind kind, double* real, Cell* cell, std::string* text, int length)
      : kind_(kind), real_(real), cell_(cell), text_(text), length_(length) {}
  Kind kind_;
  double* real_;
  Cell* cell_;
  std::string* text_;
  int length_;
};

// Appends one cell target per cell (for `80A1` reads into a line of cells).
void AppendCellTargets(std::vector<ReadTarget>& targets, std::span<Cell> cells);

enum class ReadOutcome { kOk, kEndOfFile, kBadField };

namespace detail {
struct Layout;  // parsed record layout (layout.h)
struct Channel;
}  // namespace detail

// Fixed channel numbers of a run.
inline constexpr int kConsoleChannel = 0;
inline constexpr int kNamesChannel = 2;
inline constexpr int kInputDeckChannel = 4;
inline constexpr int kPlotChannel = 6;
inline constexpr int kWorkChannel = 7;
inline constexpr int kScratchChannel = 8;
inline constexpr int kMassChannel = 9;
inline constexpr int kReportChannel = 16;
inline constexpr int kProgressChannel = 19;

class ReportWriter {
 public:
  ReportWriter();
  ~ReportWriter();
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // Opens `path` on `channel`, positioned at its first record. An existing
  // file's records can be read; the first write truncates after the current
  // record. A missing file is created. Returns false when the file can be
  // neither read nor created (the channel then stays closed: writes to it are
  // dropped and reads give endOfFile).
  // Only regular files are opened: a directory, FIFO or device is refused.
  bool Open(int channel, const std::string& path);
  // Opens `path` on `channel` for output: nothing is read from the file, the
  // channel starts empty and the first write replaces what the file held. A
  // missing file is created. Returns false when the name is not a regular file
  // or cannot be opened for writing (the channel then stays closed). Without
  // `readBack` the channel keeps no copy of its records in memory: reads of it
  // give endOfFile, while Backspace, Rewind, the record position and the cut
  // made by a later write behave as on any channel.
  bool OpenOutput(int channel, const std::string& path, bool readBack = true);
  // Drops a UTF-8 byte-order mark at the start of the channel's first record
  // (in memory; see detail::Channel::SkipByteOrderMark).
  bool SkipByteOrderMark(int channel);
  // Caps what writes may add to the channel's file at `bytes` (0: no cap,
  // the default). A write that would pass the cap is dropped whole, and so
  // is every later one until the cap is lifted; ByteLimitReached tells it.
  void SetByteLimit(int channel, std::uint64_t bytes);
  bool ByteLimitReached(int channel) const;
  // Closes the channel; the file stays on disk. False when a write to the
  // file or its closing failed (see WriteFailed).
  bool Close(int channel);
  void CloseAll();
  bool IsOpen(int channel) const;
  // True once a write to the file of `channel` failed (full disk, file size
  // limit, I/O error): the file then holds the write calls that reached it
  // whole before the failure, and later writes reach only the channel's
  // memory (what was written can still be read back). Records written behind
  // are sent to the disk first, so the answer covers every write so far.
  bool WriteFailed(int channel) const;
  // Writing behind (off by default): the records of every file channel but
  // the progress file are buffered and reach the disk when a buffer fills, at
  // every record written on the progress file (before it), at WriteFailed,
  // FlushAll and Close; the progress file still gets each record at once.
  // A host watching the progress file then finds the other files on the
  // disk at least as far as the progress file says the run is. Turning it
  // off flushes the buffers.
  void SetWriteBehind(bool writeBehind);
  // The progress file written behind too, for a host that does not watch it
  // while the run goes on (off by default): its records are buffered like
  // the others' and reach the disk when its buffer fills, at FlushAll and
  // Close, always after the other files' buffered records, so that the
  // progress file on the disk is never further than the other files. Only
  // takes effect while writing behind.
  void SetProgressWrittenBehind(bool progressBehind);
  // Sends every buffered record to the disk, the progress file's last.
  void FlushAll();

  // Formats `values` by `layout` and appends the resulting records.
  void Write(int channel, std::string_view layout, std::span<const FieldValue> values);
  void Write(int channel, std::string_view layout, std::initializer_list<FieldValue> values);
  void Write(int channel, std::string_view layout) { Write(channel, layout, std::span<const FieldValue>()); }
  void WriteEmptyLine(int channel);

  // Reads the next record(s) into the targets. On endOfFile and badField the
  // targets keep what was stored before the failure.
  ReadOutcome Read(int channel, std::string_view layout, std::span<const ReadTarget> targets);
  ReadOutcome Read(int channel, std::string_view layout, std::initializer_list<ReadTarget> targets);
  // Free-format numbers separated by blanks, tabs, commas or line ends, from the
  // next record on, until every target has a value; the rest of the last record
  // used is skipped (with no targets, one record is skipped). Several separators
  // in a row count as one. Numbers take the forms of an F field. endOfFile when
  // the file ends first, badField at a non-number; the targets filled before
  // either keep their values.
  ReadOutcome ReadFree(int channel, std::span<double> targets);

  void Backspace(int channel);
  void Rewind(int channel);
  // Records of `channel` read or written so far (0 for a closed channel or the
  // console): after a read, the record just read is this number minus one.
  std::size_t RecordPosition(int channel) const;
  // The whole text of the record read last on `channel` (all its columns,
  // also those beyond the widths a layout took), or empty when there is none
  // (nothing read yet, the console, a channel whose records are not kept).
  std::string_view LastRecord(int channel) const;
  // The records `values` formatted by `layout` would give, written nowhere.
  std::vector<std::string> Format(std::string_view layout, std::span<const FieldValue> values);

  // Console channel redirection (tests and hosts without a terminal).
  void SetConsoleStreams(std::FILE* in, std::FILE* out);
  // True when the console input is a terminal, so that questions asked on the
  // console have someone to answer them; SetConsoleInteractive overrides the
  // check (tests that play the user on attached streams).
  bool ConsoleIsInteractive() const;
  void SetConsoleInteractive(bool interactive);

 private:
  detail::Channel* Find(int channel);
  const detail::Channel* Find(int channel) const;
  // A layout and the text it was parsed from, as kept (the text outlives
  // the writer's use of it).
  struct RecentLayout {
    std::string_view text;
    const detail::Layout* layout = nullptr;
  };
  // The layout of a text, parsed on first use (see SharedLayouts).
  const detail::Layout& Parsed(std::string_view layout);
  RecentLayout Find(std::string_view layout);
  bool WritesBehind(int channel) const;
  // Gives every channel the write-behind setting it now has.
  void UpdateWriteBehind();

  std::map<int, std::unique_ptr<detail::Channel>> channels_;
  // Layouts this writer keeps to itself (faulty ones, or beyond what the
  // process keeps).
  std::map<std::string, std::unique_ptr<detail::Layout>, std::less<>> layoutCache_;
  // The layout last found for a text, by the address of the text.
  static constexpr std::size_t kMaxRecentLayouts = 1024;
  std::unordered_map<const char*, RecentLayout> recentLayouts_;
  std::FILE* consoleIn_;
  std::FILE* consoleOut_;
  int consoleInteractive_ = -1;  // -1: ask the console input stream
  bool writeBehind_ = false;
  bool progressBehind_ = false;
};

}  // namespace trema

#endif  // TREMA_FORMAT_REPORT_WRITER_H_
