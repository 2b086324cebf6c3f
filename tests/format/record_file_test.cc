// Channels as sequential files on disk: truncation, reruns, write-through,
// special files and failed writes.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/format_fixture.h"
#include "format/record_file.h"
#include "format/report_writer.h"

namespace trema {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

TEST(RecordFile, WriteAfterRewindStartsTheFileAnew) {
  TempFolder folder;
  const std::string path = folder.File("work.dat");
  ReportWriter writer;
  ASSERT_TRUE(writer.Open(kWorkChannel, path));
  writer.Write(kWorkChannel, "'one'");
  writer.Write(kWorkChannel, "'two'");
  writer.Write(kWorkChannel, "'three'");
  EXPECT_EQ(ReadFileBytes(path), "one\ntwo\nthree\n");
  writer.Rewind(kWorkChannel);
  writer.Write(kWorkChannel, "' '");
  EXPECT_EQ(ReadFileBytes(path), " \n");
  writer.Rewind(kWorkChannel);
  std::string text;
  EXPECT_EQ(writer.Read(kWorkChannel, "A3", {ReadTarget::Text(&text, 3)}), ReadOutcome::kOk);
  EXPECT_EQ(text, "   ");
  EXPECT_EQ(writer.Read(kWorkChannel, "A3", {ReadTarget::Text(&text, 3)}), ReadOutcome::kEndOfFile);
}

TEST(RecordFile, WriteCutsAfterTheCurrentRecord) {
  TempFolder folder;
  const std::string path = folder.File("scratch.dat");
  WriteFileBytes(path, "a\nb\nc\nd\n");
  ReportWriter writer;
  ASSERT_TRUE(writer.Open(kScratchChannel, path));
  EXPECT_EQ(ReadFileBytes(path), "a\nb\nc\nd\n");  // opening alone changes nothing
  EXPECT_EQ(writer.Read(kScratchChannel, "A1", {}), ReadOutcome::kOk);
  EXPECT_EQ(writer.Read(kScratchChannel, "A1", {}), ReadOutcome::kOk);
  writer.Write(kScratchChannel, "'X'");
  EXPECT_EQ(ReadFileBytes(path), "a\nb\nX\n");
  // Stepping back and writing replaces the record read last.
  writer.Backspace(kScratchChannel);
  writer.Write(kScratchChannel, "'Y',/,'Z'");
  EXPECT_EQ(ReadFileBytes(path), "a\nb\nY\nZ\n");
  // Writing after the end was met appends.
  writer.Rewind(kScratchChannel);
  for (int i = 0; i < 4; ++i) writer.Read(kScratchChannel, "A1", {});
  EXPECT_EQ(writer.Read(kScratchChannel, "A1", {}), ReadOutcome::kEndOfFile);
  writer.Write(kScratchChannel, "'W'");
  EXPECT_EQ(ReadFileBytes(path), "a\nb\nY\nZ\nW\n");
}

TEST(RecordFile, ForeignLineEndsAreRewrittenOnTheFirstWrite) {
  TempFolder folder;
  const std::string path = folder.File("crlf.dat");
  WriteFileBytes(path, "a\r\nb\r\nc");
  ReportWriter writer;
  ASSERT_TRUE(writer.Open(kWorkChannel, path));
  EXPECT_EQ(writer.Read(kWorkChannel, "A1", {}), ReadOutcome::kOk);
  writer.Write(kWorkChannel, "'new'");
  EXPECT_EQ(ReadFileBytes(path), "a\nnew\n");
  writer.Write(kWorkChannel, "'more'");
  EXPECT_EQ(ReadFileBytes(path), "a\nnew\nmore\n");

  // A last line without a line end gets one before anything is appended.
  const std::string open = folder.File("open.dat");
  WriteFileBytes(open, "x\ny");
  ASSERT_TRUE(writer.Open(kScratchChannel, open));
  writer.Read(kScratchChannel, "A1", {});
  writer.Read(kScratchChannel, "A1", {});
  writer.Write(kScratchChannel, "'z'");
  EXPECT_EQ(ReadFileBytes(open), "x\ny\nz\n");
}

TEST(RecordFile, TwoRunsInOneFolder) {
  TempFolder folder;
  const std::string report = folder.File("report.out");
  const std::string progress = folder.File("progress.txt");
  for (const char* run : {"FIRST RUN WITH A LONGER TEXT", "SECOND"}) {
    ReportWriter writer;
    ASSERT_TRUE(writer.Open(kReportChannel, report));
    ASSERT_TRUE(writer.Open(kProgressChannel, progress));
    writer.Write(kReportChannel, "1X,A", {run});
    writer.Write(kProgressChannel, "/,/,'** COMPUTATIONS COMPLETED **'");
    writer.CloseAll();
  }
  EXPECT_EQ(ReadFileBytes(report), " SECOND\n");
  EXPECT_EQ(ReadFileBytes(progress), "\n\n** COMPUTATIONS COMPLETED **\n");
}

TEST(RecordFile, EveryWriteReachesTheDiskAtOnce) {
  TempFolder folder;
  const std::string path = folder.File("progress.txt");
  ReportWriter writer;
  ASSERT_TRUE(writer.Open(kProgressChannel, path));
  EXPECT_EQ(ReadFileBytes(path), "");
  writer.Write(kProgressChannel, "/,/,'** READING INPUT DATA **'");
  EXPECT_EQ(ReadFileBytes(path), "\n\n** READING INPUT DATA **\n");
  writer.Write(kProgressChannel, "/,1X,'N :',I5,'  , FREQUENCY : ',F12.4,' Hz ',)", {1, 2.5});
  EXPECT_EQ(ReadFileBytes(path), "\n\n** READING INPUT DATA **\n\n N :    1  , FREQUENCY :       2.5000 Hz \n");
}

TEST(RecordFile, OpeningMissingAndImpossibleFiles) {
  TempFolder folder;
  ReportWriter writer;
  // A missing file is created and reads as empty.
  const std::string mass = folder.File("mass.dat");
  ASSERT_TRUE(writer.Open(kMassChannel, mass));
  EXPECT_TRUE(writer.IsOpen(kMassChannel));
  double value = 4.0;
  EXPECT_EQ(writer.ReadFree(kMassChannel, std::span<double>(&value, 1)), ReadOutcome::kEndOfFile);
  EXPECT_EQ(value, 4.0);
  EXPECT_EQ(ReadFileBytes(mass), "");

  // Neither readable nor creatable: the channel stays closed and writes are dropped.
  EXPECT_FALSE(writer.Open(kPlotChannel, folder.File("no_such_folder/plot.dat")));
  EXPECT_FALSE(writer.IsOpen(kPlotChannel));
  writer.Write(kPlotChannel, "'lost'");
  EXPECT_FALSE(writer.Open(kPlotChannel, folder.File("")));
  EXPECT_FALSE(writer.Open(kPlotChannel, ""));

  // Reopening a channel on another file leaves the first file as it was.
  const std::string first = folder.File("first.txt");
  const std::string second = folder.File("second.txt");
  ASSERT_TRUE(writer.Open(kPlotChannel, first));
  writer.Write(kPlotChannel, "'1'");
  ASSERT_TRUE(writer.Open(kPlotChannel, second));
  writer.Write(kPlotChannel, "'2'");
  writer.Close(kPlotChannel);
  EXPECT_FALSE(writer.IsOpen(kPlotChannel));
  writer.Write(kPlotChannel, "'3'");
  EXPECT_EQ(ReadFileBytes(first), "1\n");
  EXPECT_EQ(ReadFileBytes(second), "2\n");
}

TEST(RecordFile, WorkFileRoundTrip) {
  // The deck preprocessing writes 80-cell records and reads them back.
  TempFolder folder;
  ReportWriter writer;
  ASSERT_TRUE(writer.Open(kWorkChannel, folder.File("work.dat")));
  std::vector<Cell> line(80, Cell::FromChar(' '));
  const std::string word = "FOUNDATION";
  for (std::size_t i = 0; i < word.size(); ++i) line[i] = Cell::FromChar(word[i]);
  FieldValues values;
  AppendCells(values, line);
  writer.Write(kWorkChannel, "80A1", values);
  writer.Write(kWorkChannel, "I4", {-999});
  writer.Rewind(kWorkChannel);
  Cell cell;
  EXPECT_EQ(writer.Read(kWorkChannel, "20A4", {ReadTarget::CellOf(&cell)}), ReadOutcome::kOk);
  EXPECT_EQ(cell, Cell::FromText("FOUN"));
  double number = 0.0;
  EXPECT_EQ(writer.Read(kWorkChannel, "F20.0", {ReadTarget::Real(&number)}), ReadOutcome::kOk);
  EXPECT_EQ(number, -999.0);
}

TEST(RecordFile, LongReportsAppendInLinearTime) {
  TempFolder folder;
  const std::string path = folder.File("long.out");
  ReportWriter writer;
  ASSERT_TRUE(writer.Open(kReportChannel, path));
  constexpr int kLines = 40000;
  for (int i = 0; i < kLines; ++i) writer.Write(kReportChannel, "1X,I6,1X,1P,E14.7", {i, 0.5 * i});
  writer.Rewind(kReportChannel);
  int count = 0;
  while (writer.Read(kReportChannel, "A1", {}) == ReadOutcome::kOk) ++count;
  EXPECT_EQ(count, kLines);
  writer.Close(kReportChannel);
  const std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(kLines) * 23);
  EXPECT_EQ(bytes.substr(0, 23), "      0  0.0000000E+00\n");
}

TEST(RecordFile, SplitRecords) {
  EXPECT_EQ(detail::SplitRecords(""), std::vector<std::string>{});
  EXPECT_EQ(detail::SplitRecords("\n"), std::vector<std::string>{""});
  EXPECT_EQ(detail::SplitRecords("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(detail::SplitRecords("a\n\rb"), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace trema

namespace trema {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

TEST(RecordFile, OutputChannelsNeverReadTheirFile) {
  TempFolder folder;
  const std::string path = folder.File("report.out");
  WriteFileBytes(path, "OLD REPORT\nOF AN EARLIER RUN\n");
  ReportWriter writer;
  ASSERT_TRUE(writer.OpenOutput(kReportChannel, path));
  // Opening alone changes nothing; the channel starts empty.
  EXPECT_EQ(ReadFileBytes(path), "OLD REPORT\nOF AN EARLIER RUN\n");
  EXPECT_EQ(writer.Read(kReportChannel, "A1", {}), ReadOutcome::kEndOfFile);
  writer.Backspace(kReportChannel);
  writer.Write(kReportChannel, "'NEW'");
  EXPECT_EQ(ReadFileBytes(path), "NEW\n");
  writer.Write(kReportChannel, "'MORE'");
  EXPECT_EQ(ReadFileBytes(path), "NEW\nMORE\n");
  EXPECT_FALSE(writer.WriteFailed(kReportChannel));
  EXPECT_TRUE(writer.Close(kReportChannel));
  // A missing output file is created empty.
  const std::string fresh = folder.File("fresh.out");
  ASSERT_TRUE(writer.OpenOutput(kPlotChannel, fresh));
  EXPECT_EQ(ReadFileBytes(fresh), "");
}

// An output channel that is never read back keeps no records in memory; the
// file it writes, its position, stepping back, rewinding and the cut made by
// a later write are those of a channel that keeps them, whether the file
// existed or is created by the opening.
TEST(RecordFile, WriteOnlyChannelWritesTheSameFile) {
  TempFolder folder;
  for (const bool existing : {true, false})
  for (const bool writeBehind : {false, true}) {
    SCOPED_TRACE(std::string(existing ? "existing" : "new") + (writeBehind ? ", written behind" : ""));
    std::string contents[2];
    std::size_t positions[2][3] = {};
    for (const bool readBack : {true, false}) {
      const std::string path = folder.File(readBack ? "kept.out" : "written.out");
      std::filesystem::remove(path);
      if (existing) WriteFileBytes(path, "OLD\n");
      ReportWriter writer;
      writer.SetWriteBehind(writeBehind);
      ASSERT_TRUE(writer.OpenOutput(kReportChannel, path, readBack));
      std::size_t* position = positions[readBack ? 0 : 1];
      writer.Write(kReportChannel, "'ONE',/,'TWO'");
      writer.Write(kReportChannel, "'THREE'");
      position[0] = writer.RecordPosition(kReportChannel);
      writer.Backspace(kReportChannel);
      writer.Write(kReportChannel, "'FOUR'");  // replaces THREE
      position[1] = writer.RecordPosition(kReportChannel);
      writer.Rewind(kReportChannel);
      writer.Write(kReportChannel, "'FIVE'");  // starts the file anew
      position[2] = writer.RecordPosition(kReportChannel);
      ASSERT_TRUE(writer.Close(kReportChannel));
      contents[readBack ? 0 : 1] = ReadFileBytes(path);
    }
    EXPECT_EQ(contents[0], "FIVE\n");
    EXPECT_EQ(contents[1], contents[0]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(positions[1][k], positions[0][k]) << k;
  }
  // Reading it gives the end of the file.
  const std::string path = folder.File("only.out");
  ReportWriter writer;
  ASSERT_TRUE(writer.OpenOutput(kPlotChannel, path, false));
  writer.Write(kPlotChannel, "'A',/,'B'");
  writer.Rewind(kPlotChannel);
  EXPECT_EQ(writer.Read(kPlotChannel, "A1", {}), ReadOutcome::kEndOfFile);
  EXPECT_EQ(ReadFileBytes(path), "A\nB\n");
}

// The list of record sizes against a plain list of the bytes before each
// record, over random additions and cuts at either end and in the middle,
// with records of every size class (a long one takes the other storage).
TEST(RecordFile, RecordSizesKeepTheBytesOfEveryRecord) {
  std::mt19937_64 random(20261217u);
  const std::vector<std::uint64_t> sizes = {1, 2, 81, 133, 65534, 65535, 65536, 70000, std::uint64_t{1} << 33};
  detail::RecordSizes list;
  std::vector<std::uint64_t> ends;  // bytes up to and with each record
  for (int step = 0; step < 20000; ++step) {
    if (random() % 5 != 0) {
      const std::uint64_t size = sizes[random() % sizes.size()];
      list.push_back(size);
      ends.push_back((ends.empty() ? 0 : ends.back()) + size);
    } else {
      std::size_t count = 0;
      switch (random() % 4) {
        case 0: count = 0; break;                                            // a rewind
        case 1: count = ends.empty() ? 0 : ends.size() - 1; break;           // a step back
        case 2: count = ends.size(); break;                                  // no cut
        default: count = ends.empty() ? 0 : random() % (ends.size() + 1);   // anywhere
      }
      list.resize(count);
      ends.resize(count);
    }
    ASSERT_EQ(list.size(), ends.size()) << step;
    ASSERT_EQ(list.bytes(), ends.empty() ? 0 : ends.back()) << step;
  }
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.bytes(), 0u);
}

// Records longer than the usual size, stepped back over and cut, give the
// same file on a channel that keeps its records and one that does not.
TEST(RecordFile, LongRecordsAreCutWhereTheyEnd) {
  TempFolder folder;
  const std::string longText(70000, 'L');
  std::string contents[2];
  for (const bool readBack : {true, false}) {
    const std::string path = folder.File(readBack ? "kept.out" : "written.out");
    ReportWriter writer;
    ASSERT_TRUE(writer.OpenOutput(kReportChannel, path, readBack));
    writer.Write(kReportChannel, "'A',/,A,/,'B'", {longText});
    writer.Write(kReportChannel, "A,/,A", {longText, longText});
    writer.Backspace(kReportChannel);
    writer.Backspace(kReportChannel);
    writer.Backspace(kReportChannel);
    writer.Write(kReportChannel, "'C'");  // replaces B and both long records after it
    writer.Write(kReportChannel, "A", {longText});
    writer.Backspace(kReportChannel);
    writer.Write(kReportChannel, "'D'");
    ASSERT_TRUE(writer.Close(kReportChannel));
    contents[readBack ? 0 : 1] = ReadFileBytes(path);
  }
  EXPECT_EQ(contents[0], "A\n" + longText + "\nC\nD\n");
  EXPECT_EQ(contents[1], contents[0]);
}

TEST(RecordFile, SpecialFilesAreRefusedWithoutBlocking) {
  TempFolder folder;
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string dir = folder.File("dir");
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  // Character devices of the test's own (the same numbers as the machine's
  // zero and null devices), never the machine's: a fault here must not be
  // able to replace a real device.
  const std::string zero = folder.File("zero.node");
  const std::string null = folder.File("null.node");
  ASSERT_EQ(::mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const std::string link = folder.File("zero.out");
  ASSERT_EQ(::symlink(zero.c_str(), link.c_str()), 0);
  // A link to nothing: the file would be created where the link points.
  const std::string dangling = folder.File("dangling.out");
  ASSERT_EQ(::symlink(folder.File("elsewhere.out").c_str(), dangling.c_str()), 0);
  ReportWriter writer;
  for (const std::string& name :
       {fifo, dir, link, dangling, zero, null}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(writer.Open(kWorkChannel, name));
    EXPECT_FALSE(writer.OpenOutput(kReportChannel, name));
    EXPECT_FALSE(writer.IsOpen(kWorkChannel));
    EXPECT_FALSE(writer.IsOpen(kReportChannel));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.File("elsewhere.out")));
  // A read-only file can be read but not opened for output.
  const std::string locked = folder.File("locked.dat");
  WriteFileBytes(locked, "a\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0400), 0);
  EXPECT_TRUE(writer.Open(kInputDeckChannel, locked));
  if (::geteuid() != 0) {
    EXPECT_FALSE(writer.OpenOutput(kReportChannel, locked));
  }
}

TEST(RecordFile, AFailedWriteLeavesWholeRecordsAndStopsTheDiskCopy) {
  TempFolder folder;
  const std::string path = folder.File("report.out");
  const pid_t child = ::fork();
  if (child == 0) {
    // Files of this process may not grow beyond 100 bytes; writes beyond fail
    // with EFBIG instead of a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    ReportWriter writer;
    if (!writer.OpenOutput(kReportChannel, path)) ::_exit(4);
    for (int i = 0; i < 20; ++i) writer.Write(kReportChannel, "'RECORD NUMBER ',I3", {i});
    if (!writer.WriteFailed(kReportChannel)) ::_exit(5);
    // What was written is still there to read back, from memory.
    writer.Rewind(kReportChannel);
    int count = 0;
    while (writer.Read(kReportChannel, "A1", {}) == ReadOutcome::kOk) ++count;
    if (count != 20) ::_exit(6);
    ::_exit(writer.Close(kReportChannel) ? 7 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // 18 bytes a record: five whole records fit in 100 bytes.
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += "RECORD NUMBER   " + std::to_string(i) + "\n";
  EXPECT_EQ(ReadFileBytes(path), expected);
}

}  // namespace
}  // namespace trema

namespace trema {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

TEST(RecordFile, WritingBehindReachesTheDiskAtProgressRecordsAndClose) {
  TempFolder folder;
  const std::string report = folder.File("report.out");
  const std::string plot = folder.File("plot.dat");
  const std::string progress = folder.File("progress.txt");
  ReportWriter writer;
  writer.SetWriteBehind(true);
  ASSERT_TRUE(writer.OpenOutput(kReportChannel, report));
  ASSERT_TRUE(writer.OpenOutput(kPlotChannel, plot));
  ASSERT_TRUE(writer.OpenOutput(kProgressChannel, progress));
  writer.Write(kPlotChannel, "I5", {500});
  writer.Write(kReportChannel, "1X,'FIRST'");
  EXPECT_EQ(ReadFileBytes(plot), "");
  EXPECT_EQ(ReadFileBytes(report), "");
  // A progress record goes to the disk at once, the others before it: a host
  // that reads the progress line finds the frequency count in the plot file.
  writer.Write(kProgressChannel, "/,1X,'N :',I5", {1});
  EXPECT_EQ(ReadFileBytes(progress), "\n N :    1\n");
  EXPECT_EQ(ReadFileBytes(plot), "  500\n");
  EXPECT_EQ(ReadFileBytes(report), " FIRST\n");
  writer.Write(kReportChannel, "1X,'SECOND'");
  EXPECT_EQ(ReadFileBytes(report), " FIRST\n");
  // Asking for failures tries the buffered records first.
  EXPECT_FALSE(writer.WriteFailed(kReportChannel));
  EXPECT_EQ(ReadFileBytes(report), " FIRST\n SECOND\n");
  writer.Write(kReportChannel, "1X,'THIRD'");
  EXPECT_TRUE(writer.Close(kReportChannel));
  EXPECT_EQ(ReadFileBytes(report), " FIRST\n SECOND\n THIRD\n");
  // Turning writing behind off flushes what is buffered.
  writer.Write(kPlotChannel, "I5", {7});
  writer.SetWriteBehind(false);
  EXPECT_EQ(ReadFileBytes(plot), "  500\n    7\n");
  writer.Write(kPlotChannel, "I5", {8});
  EXPECT_EQ(ReadFileBytes(plot), "  500\n    7\n    8\n");
}

// With the progress file written behind (nobody watches it), its records wait
// too; whenever they reach the disk, the other files' buffered records are
// there first, so the progress file on the disk never says more than they hold.
TEST(RecordFile, ProgressWrittenBehindNeverRunsAheadOfTheOtherFiles) {
  TempFolder folder;
  const std::string report = folder.File("report.out");
  const std::string plot = folder.File("plot.dat");
  const std::string progress = folder.File("progress.txt");
  ReportWriter writer;
  writer.SetWriteBehind(true);
  writer.SetProgressWrittenBehind(true);
  ASSERT_TRUE(writer.OpenOutput(kReportChannel, report));
  ASSERT_TRUE(writer.OpenOutput(kProgressChannel, progress));
  ASSERT_TRUE(writer.OpenOutput(kPlotChannel, plot));
  writer.Write(kReportChannel, "1X,'FIRST'");
  writer.Write(kProgressChannel, "1X,'N :',I5", {1});
  EXPECT_EQ(ReadFileBytes(progress), "");
  EXPECT_EQ(ReadFileBytes(report), "");

  // A progress buffer about to fill goes to the disk, after the others; the
  // record that fills it starts the next buffer.
  const std::string line(99, 'x');
  std::string expectedProgress = " N :    1\n";
  std::string onDisk;
  std::string expectedPlot;
  for (int i = 0; ReadFileBytes(progress).empty(); ++i) {
    ASSERT_LT(i, 2000);
    writer.Write(kPlotChannel, "I5", {i});
    char plotLine[8];
    std::snprintf(plotLine, sizeof plotLine, "%5d\n", i);
    expectedPlot += plotLine;
    onDisk = expectedProgress;
    writer.Write(kProgressChannel, "A", {line});
    expectedProgress += line + "\n";
  }
  EXPECT_EQ(ReadFileBytes(progress), onDisk);
  EXPECT_GE(onDisk.size() + line.size() + 1, detail::Channel::kFlushBytes);
  EXPECT_EQ(ReadFileBytes(plot), expectedPlot);
  EXPECT_EQ(ReadFileBytes(report), " FIRST\n");

  // Asking the progress file for failures, closing it, turning its writing
  // behind off: each takes the other files' records to the disk first.
  writer.Write(kReportChannel, "1X,'SECOND'");
  writer.Write(kProgressChannel, "1X,'N :',I5", {2});
  EXPECT_FALSE(writer.WriteFailed(kProgressChannel));
  EXPECT_EQ(ReadFileBytes(report), " FIRST\n SECOND\n");
  EXPECT_EQ(ReadFileBytes(progress), expectedProgress + " N :    2\n");

  writer.Write(kReportChannel, "1X,'THIRD'");
  writer.Write(kProgressChannel, "1X,'N :',I5", {3});
  writer.SetProgressWrittenBehind(false);
  EXPECT_EQ(ReadFileBytes(report), " FIRST\n SECOND\n THIRD\n");
  EXPECT_EQ(ReadFileBytes(progress), expectedProgress + " N :    2\n N :    3\n");
  // Back to a live progress file: each record at once.
  writer.Write(kProgressChannel, "1X,'N :',I5", {4});
  EXPECT_EQ(ReadFileBytes(progress), expectedProgress + " N :    2\n N :    3\n N :    4\n");

  writer.SetProgressWrittenBehind(true);
  writer.Write(kPlotChannel, "I5", {-1});
  writer.Write(kProgressChannel, "1X,'N :',I5", {5});
  EXPECT_TRUE(writer.Close(kProgressChannel));
  EXPECT_EQ(ReadFileBytes(plot), expectedPlot + "   -1\n");
  EXPECT_EQ(ReadFileBytes(progress), expectedProgress + " N :    2\n N :    3\n N :    4\n N :    5\n");

  // Without writing behind, the setting alone buffers nothing.
  ReportWriter plain;
  plain.SetProgressWrittenBehind(true);
  ASSERT_TRUE(plain.OpenOutput(kProgressChannel, progress));
  plain.Write(kProgressChannel, "1X,'LIVE'");
  EXPECT_EQ(ReadFileBytes(progress), " LIVE\n");
}

// Closing every channel at once (the writer's end) keeps the same order.
TEST(RecordFile, ProgressWrittenBehindReachesTheDiskLastWhenTheWriterEnds) {
  TempFolder folder;
  const std::string report = folder.File("report.out");
  const std::string progress = folder.File("progress.txt");
  {
    ReportWriter writer;
    writer.SetWriteBehind(true);
    writer.SetProgressWrittenBehind(true);
    ASSERT_TRUE(writer.OpenOutput(kReportChannel, report));
    ASSERT_TRUE(writer.OpenOutput(kProgressChannel, progress));
    writer.Write(kReportChannel, "1X,'DONE'");
    writer.Write(kProgressChannel, "1X,'END'");
    EXPECT_EQ(ReadFileBytes(progress), "");
    writer.CloseAll();
  }
  EXPECT_EQ(ReadFileBytes(report), " DONE\n");
  EXPECT_EQ(ReadFileBytes(progress), " END\n");
}

TEST(RecordFile, WritingBehindKeepsCutsAndRewritesInOrder) {
  TempFolder folder;
  const std::string path = folder.File("scratch.dat");
  WriteFileBytes(path, "a\r\nb\r\n");
  ReportWriter writer;
  writer.SetWriteBehind(true);
  ASSERT_TRUE(writer.Open(kScratchChannel, path));
  // Foreign line ends: the first write rewrites the file.
  EXPECT_EQ(writer.Read(kScratchChannel, "A1", {}), ReadOutcome::kOk);
  writer.Write(kScratchChannel, "'X'");
  writer.Write(kScratchChannel, "'Y',/,'Z'");
  // Stepping back over buffered records and writing replaces them.
  writer.Backspace(kScratchChannel);
  writer.Write(kScratchChannel, "'W'");
  writer.FlushAll();
  EXPECT_EQ(ReadFileBytes(path), "a\nX\nY\nW\n");
  writer.Write(kScratchChannel, "'V'");
  writer.Rewind(kScratchChannel);
  writer.Write(kScratchChannel, "'NEW'");
  writer.Write(kScratchChannel, "'MORE'");
  EXPECT_TRUE(writer.Close(kScratchChannel));
  EXPECT_EQ(ReadFileBytes(path), "NEW\nMORE\n");

  // More than a buffer's worth goes out on its own, in order.
  const std::string longPath = folder.File("long.out");
  ASSERT_TRUE(writer.OpenOutput(kReportChannel, longPath));
  constexpr int kLines = 10000;
  for (int i = 0; i < kLines; ++i) writer.Write(kReportChannel, "1X,I6,1X,1P,E14.7", {i, 0.5 * i});
  const std::size_t early = ReadFileBytes(longPath).size();
  EXPECT_GT(early, 0u);
  EXPECT_EQ(early % 23, 0u);  // whole records only
  EXPECT_TRUE(writer.Close(kReportChannel));
  const std::string bytes = ReadFileBytes(longPath);
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kLines) * 23);
  EXPECT_EQ(bytes.substr(23 * 9999), "   9999  4.9995000E+03\n");
}

// A file that may not grow beyond 100 bytes, written directly or behind:
// whatever the buffering, the disk keeps the write calls that fit whole.
TEST(RecordFile, AFailureInTheMiddleOfABufferLeavesTheSameWholeRecords) {
  struct Case {
    const char* name;
    bool writeBehind;
    bool pairs;  // after four single records, calls of two records each
  };
  for (const Case& c : {Case{"direct, single records", false, false}, Case{"behind, single records", true, false},
                        Case{"direct, record pairs", false, true}, Case{"behind, record pairs", true, true}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("report.out");
    const pid_t child = ::fork();
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{100, 100};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
      ReportWriter writer;
      writer.SetWriteBehind(c.writeBehind);
      if (!writer.OpenOutput(kReportChannel, path)) ::_exit(4);
      for (int i = 0; i < 20; ++i) {
        if (c.pairs && i >= 4) {
          writer.Write(kReportChannel, "'RECORD NUMBER ',I3,/,'RECORD NUMBER ',I3", {i, i});
        } else {
          writer.Write(kReportChannel, "'RECORD NUMBER ',I3", {i});
        }
      }
      if (!writer.WriteFailed(kReportChannel)) ::_exit(5);
      writer.Write(kReportChannel, "'AFTER THE FAILURE'");
      writer.Rewind(kReportChannel);
      int count = 0;
      while (writer.Read(kReportChannel, "A1", {}) == ReadOutcome::kOk) ++count;
      if (count != (c.pairs ? 37 : 21)) ::_exit(6);
      ::_exit(writer.Close(kReportChannel) ? 7 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // 18 bytes a record: five single records fit in 100 bytes, but of four
    // singles and a pair only the singles.
    std::string expected;
    for (int i = 0; i < (c.pairs ? 4 : 5); ++i) expected += "RECORD NUMBER   " + std::to_string(i) + "\n";
    EXPECT_EQ(ReadFileBytes(path), expected);
  }
}

}  // namespace
}  // namespace trema
