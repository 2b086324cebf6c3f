// The exported entry of the shared library, loaded as a host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "support/test_support.h"
#include "trema/trema.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ScopedCwd;
using testing::TempDir;
using testing::WriteFile;

using EntryFunction = int32_t (*)(int32_t, int32_t);

class EntryTest : public ::testing::Test {
 protected:
  // The library stays loaded to the end of the process, as with a host: its
  // analysis model lives as long as the library.
  void SetUp() override {
    library_ = dlopen(TREMA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    entry_ = reinterpret_cast<EntryFunction>(dlsym(library_, "_ITREMA"));
    ASSERT_NE(entry_, nullptr) << dlerror();
  }
  static std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
  }

  void* library_ = nullptr;
  EntryFunction entry_ = nullptr;
};

TEST_F(EntryTest, WrongGuardValuesReturnAtOnceAndTouchNoFile) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const std::string names = testing::StandardNamesFile();
  WriteFile("names.dat", names);
  WriteFile("deck.dat", "STOP\n");
  const std::set<std::string> before = Listing(dir.path());

  EXPECT_EQ(entry_(TREMA_ENTRY_KEY + 1, TREMA_ENTRY_REVISION), TREMA_RESULT_BAD_KEY);
  EXPECT_EQ(entry_(0, 0), TREMA_RESULT_BAD_KEY);
  EXPECT_EQ(entry_(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION - 1), TREMA_RESULT_BAD_REVISION);
  EXPECT_EQ(entry_(TREMA_ENTRY_KEY, 0), TREMA_RESULT_BAD_REVISION);

  EXPECT_EQ(Listing(dir.path()), before);
  EXPECT_EQ(ReadFile("names.dat"), names);
  EXPECT_EQ(ReadFile("deck.dat"), "STOP\n");
}

TEST_F(EntryTest, RightGuardValuesRunTheDeck) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  WriteFile("names.dat", testing::StandardNamesFile());
  WriteFile("deck.dat", "STOP\n");
  EXPECT_EQ(entry_(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION), TREMA_RESULT_RUN);
  EXPECT_EQ(ReadFile("report.out"), "1\n\n\n *** RUN TERMINATED BY 'STOP' KEYWORD ***\n");
  EXPECT_EQ(ReadFile("progress.txt"), "\n\n** COMPUTATIONS COMPLETED **\n");
  // A failed analysis is still a run as far as the result goes.
  WriteFile("deck.dat", "RUN\n");
  EXPECT_EQ(entry_(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION), TREMA_RESULT_RUN);
  EXPECT_EQ(testing::Count(ReadFile("report.out"), "*** FATAL ERROR IN INPUT DATA ***"), 1);
}

TEST_F(EntryTest, ARunThatWouldOverwriteTheDeckIsRefusedThroughTheEntry) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  // Records 8 to 14: the report carries the deck's name, the plot a link to it.
  fs::create_symlink("deck.dat", "plot.lnk");
  WriteFile("names.dat", "2026.1\nr\nr\nr\nr\nUser\n/tmp/deck.dat\ndeck.dat\ndeck.dat\nplot.lnk\nprogress.txt\n"
                         "mass.dat\nwork.tmp\nscratch.tmp\n");
  WriteFile("deck.dat", "STOP\n");
  EXPECT_EQ(entry_(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION), TREMA_RESULT_RUN);
  EXPECT_EQ(ReadFile("deck.dat"), "STOP\n");
  EXPECT_EQ(ReadFile("progress.txt"), "\n\n** COMPUTATIONS COMPLETED **\n");
  // The same library runs the next, sound, call in full.
  WriteFile("names.dat", testing::StandardNamesFile());
  EXPECT_EQ(entry_(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION), TREMA_RESULT_RUN);
  EXPECT_EQ(ReadFile("report.out"), "1\n\n\n *** RUN TERMINATED BY 'STOP' KEYWORD ***\n");
}

}  // namespace
}  // namespace trema
