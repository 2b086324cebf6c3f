// A sequential file of text records behind one channel of the formatter.
//
// The records are held in memory, so that reading, stepping back and
// rewinding are cheap. Every write goes through to the disk at once, or, on a
// channel that writes behind, into a buffer that goes to the disk when it is
// full, at Flush, before a cut and at Close. Writing at a position before the
// last record cuts the file there first, as a sequential file does: after a
// rewind, the first write starts the file anew. Appending is the common case
// and costs one disk write per call (or per buffer).
//
// Only regular files are used: a directory, FIFO or device behind a name is
// refused before anything is read from or written to it (a FIFO is probed
// without blocking). Every disk operation is checked; after the first one that
// fails (full disk, file size limit, I/O error) the file is cut back to the
// last write call that reached it whole and nothing more goes to the disk, so that a
// failed file never ends in a record that is only partly there. The records
// stay readable from memory.
//
// Records on disk end with '\n'. When an existing file is read, "\r\n", a lone
// "\r" and "\n" all end a record, a last line without a line end is still a
// record, and any other byte (NUL included) is an ordinary character.
#ifndef TREMA_FORMAT_RECORD_FILE_H_
#define TREMA_FORMAT_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trema::detail {

// Splits the bytes of a text file into records at its line ends.
std::vector<std::string> SplitRecords(std::string_view content);

// The sizes of a file's records, line ends included, in order, and their
// sum. A usual record takes two bytes of it (a long one ten), in blocks
// taken as the file grows and never copied, so that the list of a long
// report stays small and a short file's costs next to nothing.
class RecordSizes {
 public:
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Bytes of all the records.
  std::uint64_t bytes() const { return bytes_; }
  void clear();
  // Adds the size of the next record; when its storage cannot be had
  // (std::bad_alloc), nothing changes.
  void push_back(std::uint64_t size);
  // Keeps the first `count` records (at most size()). Counts the records
  // dropped from whichever end is nearer: a cut after a step back or after
  // a rewind costs little.
  void resize(std::size_t count);

 private:
  // Sizes a block holds.
  static constexpr std::size_t kBlock = 512;
  // Stands in a block for a size kept in `longSizes_`.
  static constexpr std::uint16_t kLong = 0xFFFF;

  std::uint16_t At(std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

  std::vector<std::unique_ptr<std::uint16_t[]>> blocks_;
  std::size_t count_ = 0;
  std::vector<std::uint64_t> longSizes_;
  std::uint64_t bytes_ = 0;
};

struct Channel {
  Channel() = default;
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Opens `path` positioned at its first record, loading the records of an
  // existing file and creating a missing one. False when it can be neither
  // read nor created, or when it is not a regular file.
  bool Open(const std::string& path);
  // Opens `path` for output only: a missing file is created, an existing one
  // keeps its bytes until the first write replaces them, and nothing is read
  // from it (the channel starts empty). False when it is not a regular file
  // or cannot be opened for writing. Without `readBack` the records written
  // are not kept in memory once they are in the file or its buffer: reads
  // give the end of the file, while the position, stepping back, rewinding
  // and the cut of a later write behave as for any channel.
  bool OpenOutput(const std::string& path, bool readBack = true);
  // Drops a UTF-8 byte-order mark that begins the first record (editors on
  // Windows write one); true when there was one. The file on disk keeps it:
  // should the channel be written, its records replace the file whole.
  bool SkipByteOrderMark();
  // Releases the file (buffered records go to the disk first); false when a
  // write to it or its closing failed.
  bool Close();
  // Writes the buffered records to the disk; false once a disk operation on
  // the file failed.
  bool Flush();
  // True once a disk operation on the file failed (buffered records are not
  // yet tried: Flush first).
  bool failed() const { return failed_; }
  // Bytes written behind and not yet on the disk; a write that brings them
  // to kFlushBytes sends them to the disk.
  std::size_t pendingBytes() const { return pending_.size(); }
  static constexpr std::size_t kFlushBytes = std::size_t{1} << 16;

  // The next record, or nullptr when none is left (the channel is then past
  // its end until a backspace, rewind or write).
  const std::string* NextRecord();
  // Steps back one record; after the end was met, steps back over the end
  // only, so that the next read meets the end again.
  void Backspace();
  void Rewind();
  // Writes records at the current position, cutting the file there first.
  // Dropped whole when they would take the bytes written past the limit.
  void Write(std::vector<std::string>&& newRecords);
  // Caps the bytes writes may add (0: no cap); lifting or changing it clears
  // the mark of a write dropped.
  void SetByteLimit(std::uint64_t bytes) {
    byteLimit_ = bytes;
    byteLimitReached_ = false;
  }
  bool byteLimitReached() const { return byteLimitReached_; }

  // Records of the file: held in `records` when they can be read back, else
  // only counted.
  std::size_t RecordCount() const { return keepRecords_ ? records.size() : recordCount_; }

  std::string path;
  // Writes go into a buffer instead of straight to the disk.
  bool writeBehind = false;
  std::vector<std::string> records;
  std::size_t position = 0;  // records read or written so far
  bool pastEnd = false;

 private:
  bool OpenWritable();
  void RewriteFile();
  void CutFileAt(std::size_t recordCount);
  void AppendToDisk(const std::vector<std::string>& newRecords);
  void Fail();

  // The size of each record with its line end, buffered records included;
  // valid while `onDisk` holds.
  RecordSizes recordSizes_;
  // Records written behind, not yet on the disk, and the offset at which the
  // records of each write call among them end.
  std::string pending_;
  std::vector<std::uint64_t> pendingCallEnds_;
  // Bytes of the file on the disk (the records before `pending_`).
  std::uint64_t flushedEnd_ = 0;
  // True while the file on disk holds exactly `records`, each ended by '\n'
  // (with the buffer written).
  bool onDisk_ = false;
  bool failed_ = false;
  std::uint64_t byteLimit_ = 0;
  std::uint64_t bytesAdded_ = 0;
  bool byteLimitReached_ = false;
  int fd_ = -1;  // open for writing once the first write needed it
  // False on an output channel that is never read back: `records` stays
  // empty and `recordCount_` counts the records of the file.
  bool keepRecords_ = true;
  std::size_t recordCount_ = 0;
};

}  // namespace trema::detail

#endif  // TREMA_FORMAT_RECORD_FILE_H_
