// File operations of the host that follow no link and use no special file:
// every file is created fresh and every step of a write is checked.
#ifndef TREMA_HOST_SAFE_FILES_H_
#define TREMA_HOST_SAFE_FILES_H_

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "files/background_jobs.h"

namespace trema::host {

// What a directory entry is, without following a link.
enum class EntryKind { kNone, kRegular, kLink, kDirectory, kSpecial };

EntryKind KindOf(const std::filesystem::path& path);

// "a directory", "a FIFO", "a device", "a socket" or "a link" for messages.
std::string KindText(const std::filesystem::path& path);

// Creates `path`, which must not exist, and writes `content` to it: open,
// every write, the flush to disk and the close are checked. On failure the
// new file is removed and the message names `shownAs` (default `path`).
std::string WriteNewFile(const std::filesystem::path& path, std::string_view content,
                         const std::filesystem::path& shownAs = {});

// Files written at once whose flush to disk and close run later, as a job of
// a run's background thread, overlapping the run's other work. Finish() waits for them and reports the first failure as
// WriteNewFile would (the file removed): a caller publishes nothing before
// Finish() said all was written. Files may be added from several threads.
class BackgroundSync {
 public:
  BackgroundSync() = default;
  ~BackgroundSync();  // waits for the flush; closes what is still open
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // Creates `path`, which must not exist, and writes `content` to it (every
  // write checked, the file removed on failure); its flush waits for Start()
  // or Finish().
  std::string WriteNewFile(const std::filesystem::path& path, std::string_view content,
                           const std::filesystem::path& shownAs = {});
  // Writes `content` under a fresh temporary name beside `path` and renames
  // it over `path` at once, as ReplaceFile does; its flush waits for Start()
  // (the name is in place before its contents are on the disk).
  std::string ReplaceFile(const std::filesystem::path& path, std::string_view content);
  // Adds the regular file already at `path` (a link is refused) to the
  // files flushed: a file left as it is must be on the disk all the same.
  // Returns an empty string or why it cannot be opened.
  std::string KeepFile(const std::filesystem::path& path);
  // Starts the write-out of the files added so far and returns without
  // waiting for it: their flush later finds the data under way, and files
  // started together mostly reach the disk in one commit of its journal.
  void StartWriteOut();
  // Flushes and closes the files added so far as a job of `jobs` (Finish()
  // then finishes the jobs given until then; `jobs` must outlive this).
  void Start(BackgroundJobs& jobs);
  // Waits for the flush (flushing here what was not started); an empty
  // string or what went wrong first.
  std::string Finish();

 private:
  struct Pending {
    int fd = -1;
    std::filesystem::path path;
    std::filesystem::path shownAs;
    int error = 0;
  };
  // Flushes and closes every file still open, all their writes started
  // before the first flush waits (the disk takes them together).
  void FlushAll();
  void StartWriteOutHeld();  // StartWriteOut with mutex_ held

  std::mutex mutex_;  // guards files_
  std::vector<Pending> files_;
  BackgroundJobs* jobs_ = nullptr;  // the jobs the flush was given to
};

// Writes `content` under a fresh temporary name beside `path` and renames it
// over `path`: an entry already there (a link too) is replaced, never
// followed. Returns an empty string or what went wrong.
std::string ReplaceFile(const std::filesystem::path& path, std::string_view content);

// Reads a regular file of at most `maxBytes` (a link is refused unless
// `followLink`: the user's own input may be one). Returns false with `error`
// set otherwise.
bool ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& text,
                     std::string& error, bool followLink = false);

// Device and inode of an entry (the link itself when it is one); false when
// there is none.
bool Identity(const std::filesystem::path& path, bool followLink, dev_t& device, ino_t& inode);

}  // namespace trema::host

#endif  // TREMA_HOST_SAFE_FILES_H_
