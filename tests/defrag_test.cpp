// SKEW on real folders: the console it leaves, the scratch file pass by pass, Ctrl-Break
// during a churn, the early end without drive C, and real file-system faults.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/machine_rig.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

namespace fs = std::filesystem;

const std::string kScratch = "$$$$$$$$.$$$";
const std::string kChurnText = "KeL rules.";

struct ChurnShape {
  int Passes, Writes;
};
constexpr ChurnShape kChurns[] = {{200, 50}, {40, 100}, {60, 75}, {75, 50}, {95, 75}, {75, 1}, {30, 200}};

// The churn (0-based) of pass p (1-based).
int ChurnOfPass(int pass) {
  int churn = 0;
  for (int end = kChurns[0].Passes; pass > end; end += kChurns[++churn].Passes) {
  }
  return churn;
}

int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

std::string Repeated(size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += kChurnText;
  text.resize(bytes);
  return text;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Times(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

std::string Pad(std::string text) {
  text.resize(80, ' ');
  return text;
}

CaptureOptions OnDrive(const std::string& folder) {
  CaptureOptions options;
  options.DriveC = folder;
  options.ProgramArgs = {"/?"};
  return options;
}


TEST(Defragmenter, FullRunLeavesTheConsoleRowsAndNoScratchFile) {
  TempDir drive;
  const CaptureRun run = Capture(OnDrive(drive.Path()));
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Error;
  EXPECT_FALSE(FileExists(drive.File(kScratch)));
  EXPECT_TRUE(fs::is_empty(drive.Path()));

  EXPECT_EQ(CountOp(run.Trace, "CreateFile"), 575);
  EXPECT_EQ(CountOp(run.Trace, "AppendText"), 35450);
  EXPECT_EQ(CountOp(run.Trace, "CloseFile"), 1);
  EXPECT_EQ(CountOp(run.Trace, "DeleteFile"), 1);
  for (const TraceLine& line : run.Trace) {
    if (line.Op == "CreateFile") {
      ASSERT_EQ(Field(line.Json, "name"), "c:\\\\$$$$$$$$.$$$");
    } else if (line.Op == "AppendText") {
      ASSERT_EQ(Field(line.Json, "text"), kChurnText);
    }
  }

  // Drive C is asked for its total, then its free space, then its total again.
  std::vector<size_t> queries;
  for (size_t i = 0; i < run.Trace.size(); ++i)
    if (run.Trace[i].Op.rfind("Drive", 0) == 0) queries.push_back(i);
  ASSERT_EQ(queries.size(), 3u);
  EXPECT_EQ(run.Trace[queries[0]].Op, "DriveTotalBytes");
  EXPECT_EQ(run.Trace[queries[1]].Op, "DriveFreeBytes");
  EXPECT_EQ(run.Trace[queries[2]].Op, "DriveTotalBytes");
  const int64_t freeBytes = std::stoll(Field(run.Trace[queries[1]].Json, "result"));
  const int64_t totalBytes = std::stoll(Field(run.Trace[queries[2]].Json, "result"));
  const std::string used = std::to_string((totalBytes - freeBytes) / 1048576);

  const std::string banner = ScreenRow(run.Screen, "text", 1);
  EXPECT_EQ(banner.substr(0, 36), std::string(26, ' ') + "SKEW v1.0 ");
  EXPECT_EQ(banner.substr(54), std::string(26, ' '));
  const std::string rows[] = {
      "Drive C: " + used + " megabytes of files",
      "",
      "WARNING: All of your files are neatly organized. File fragmentation",
      "is at 4%. Initializing a complete refragmentation...",
      "",
      "Boy, just LOOK at all the junk cluttering up this place...",
      "",
      "Shareware this, shareware that, don't you ever REGISTER anything?",
      "",
      "Hmm, i bet this file would look much better over there...",
      "",
      "Oops, lemme fix that... Damn. You probably didn't need that file anyway.",
      "",
      "DeOptimization complete. Your hard drive is now totally fragmented.",
      "System performance should increase dramatically, now that DOS doesn't",
      "have to access large, unwieldy blocks of files. Oh, as an added bonus,",
      "i moved all your clusters around, and they now form the shape of an",
      "obscene word.",
      "",
      "But seriously, folks, as long as Glimpse didn't give you a CRC error",
      "on this loader, all it did was create and delete a file called",
      "C:\\$$$$$$$$.$$$ over and over.",
      "",
      "",
  };
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(ScreenRow(run.Screen, "text", row), Pad(rows[row - 2])) << row;
  EXPECT_EQ(ScreenRow(run.Screen, "attr", 1), Times("1f", 80));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(ScreenRow(run.Screen, "attr", row), Times("07", 80)) << row;
  EXPECT_NE(run.Screen.find("\"cursor\":{\"column\":1,\"row\":24,"), std::string::npos);
  EXPECT_NE(run.Screen.find("\"mode\":3"), std::string::npos);
  EXPECT_EQ(run.Trace.back().Op, "ExitProgram");
  EXPECT_EQ(Field(run.Trace.back().Json, "status"), "0");
}

// Every pass is watched from inside the run: while a pass writes, the disk holds only whole
// 128-byte buffers; when the next pass's CreateFile closes it, it holds 10 x W bytes.
TEST(Defragmenter, EachPassLeavesTenBytesPerWriteAndOnlyFullBuffersReachTheDisk) {
  TempDir drive;
  const std::string scratch = drive.File(kScratch);
  WriteFile(scratch, std::string(3000, 'X'));  // left by an earlier, interrupted run

  Rig rig;
  int pass = 0, write = 0;
  std::vector<std::string> failures;
  auto expectSize = [&](int64_t expected, const char* when) {
    const int64_t size = SizeOf(scratch);
    if (size != expected && failures.size() < 10)
      failures.push_back(std::string(when) + " of pass " + std::to_string(pass) + ", write " + std::to_string(write) +
                         ": " + std::to_string(size) + " bytes, expected " + std::to_string(expected));
  };
  rig.Host.Watch = [&](const ServiceEvent& e) {
    const EventOp op = e.Op;
    if (op == EventOp::CreateFile) {
      if (pass > 0) {
        expectSize(10 * write / 128 * 128, "CreateFile");
        // The program still holds the file open; under another name its close stays visible.
        fs::rename(scratch, drive.File("pass-" + std::to_string(pass)));
      }
      ++pass;
      write = 0;
    } else if (op == EventOp::AppendText) {
      ++write;
      expectSize(10 * (write - 1) / 128 * 128, "AppendText");
    } else if (op == EventOp::DeleteFile) {
      expectSize(2000, "DeleteFile");
    }
  };
  DriveC driveC(drive.Path());
  EXPECT_EQ(rig.Run(driveC, "/?"), 0);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;

  ASSERT_EQ(pass, 575);
  EXPECT_FALSE(FileExists(scratch));
  for (int p = 1; p < 575; ++p) {
    const int64_t expected = 10 * kChurns[ChurnOfPass(p)].Writes;
    ASSERT_EQ(SizeOf(drive.File("pass-" + std::to_string(p))), expected) << "pass " << p;
  }
  for (int p : {1, 200, 201, 500, 574})
    EXPECT_EQ(ReadFile(drive.File("pass-" + std::to_string(p))), Repeated(10 * kChurns[ChurnOfPass(p)].Writes)) << p;
}

// A drive of any size, through the one seam drive C has for it.
class SizedDrive final : public DriveC {
 public:
  SizedDrive(const std::string& folder, uint64_t total, uint64_t free) : DriveC(folder), sizes_{total, free} {}

 private:
  std::optional<FileSystemSizes> ReadSizes() const override { return sizes_; }
  FileSystemSizes sizes_;
};

TEST(Defragmenter, UsedMegabytesTruncate) {
  constexpr uint64_t MiB = 1 << 20, TiB = MiB << 20;
  struct Case {
    uint64_t Total, Used;
    const char* Figure;
  };
  const Case cases[] = {
      {10 * MiB, 0, "0"},
      {10 * MiB, 1048575, "0"},
      {10 * MiB, 1048576, "1"},
      {10 * MiB, 5242879, "4"},
      {8 * TiB, 100 * MiB, "100"},  // a disk beyond 2 GiB still reports what is in use
      {8 * TiB, 7 * TiB, "2047"},   // ... as far as 32 bits can tell it
  };
  for (const Case& c : cases) {
    TempDir folder;
    SizedDrive drive(folder.Path(), c.Total, c.Total - c.Used);
    Rig rig;
    EXPECT_EQ(rig.Run(drive, "/?"), 0);
    EXPECT_EQ(rig.Row(2), Pad(std::string("Drive C: ") + c.Figure + " megabytes of files")) << c.Used;
  }
}

TEST(Defragmenter, WithoutDriveCOneLineAtTheCursorAndNothingTouched) {
  TempDir base;
  WriteFile(base.File("plain-file"), "x");
  struct Case {
    const char* Name;
    std::function<void(CaptureOptions&)> Set;
  };
  const Case cases[] = {
      {"--no-drive-c", [](CaptureOptions& o) { o.NoDriveC = true; }},
      {"--drive-c names a missing folder", [&](CaptureOptions& o) { o.DriveC = base.File("missing"); }},
      {"--drive-c names a file", [&](CaptureOptions& o) { o.DriveC = base.File("plain-file"); }},
      {"WXOWL_DRIVE_C names a missing folder",
       [&](CaptureOptions&) { ::setenv("WXOWL_DRIVE_C", base.File("missing").c_str(), 1); }},
      {"WXOWL_DRIVE_C names a file",
       [&](CaptureOptions&) { ::setenv("WXOWL_DRIVE_C", base.File("plain-file").c_str(), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CaptureOptions options;
    options.ProgramArgs = {"/?"};
    c.Set(options);
    const CaptureRun run = Capture(options);
    ::unsetenv("WXOWL_DRIVE_C");
    EXPECT_EQ(run.Result.Status, 0);
    std::vector<std::string> ops;
    for (const TraceLine& line : run.Trace) ops.push_back(line.Op);
    EXPECT_EQ(ops, (std::vector<std::string>{"FirstArgument", "DriveTotalBytes", "PutText", "EndLine", "ExitProgram"}));
    if (ops.size() > 1) {
      EXPECT_EQ(Field(run.Trace[1].Json, "result"), "-1");
    }
    EXPECT_EQ(ScreenRow(run.Screen, "text", 1), Pad("Sorry, you need a hard drive for this utility."));
    EXPECT_NE(run.Screen.find("\"cursor\":{\"column\":1,\"row\":2,"), std::string::npos);
  }
  EXPECT_EQ(ReadFile(base.File("plain-file")), "x");
  EXPECT_FALSE(FileExists(base.File(kScratch)));
}

TEST(Defragmenter, WithoutDriveCTheScreenIsNotClearedAndKeepsTheStartUpAttribute) {
  Rig rig;
  const std::string prompt = "C:\\>wx-owl /?";
  for (size_t i = 0; i < prompt.size(); ++i) rig.Video->SetText(uint16_t((2 * 80 + i) * 2), uint8_t(prompt[i]));
  rig.Video->SetText(uint16_t((3 * 80) * 2 + 1), 0x9E);  // under the cursor, blinking
  rig.Video->SetCursorPosition(1, 4);
  DriveC drive(std::nullopt);
  EXPECT_EQ(rig.Run(drive, "/?"), 0);
  EXPECT_EQ(rig.Row(3), Pad(prompt));
  EXPECT_EQ(rig.Row(4), Pad("Sorry, you need a hard drive for this utility."));
  for (int column = 1; column <= 46; ++column) EXPECT_EQ(rig.Attr(column, 4), 0x1E) << column;
  EXPECT_EQ(rig.Video->CursorRow(), 5);
  EXPECT_EQ(rig.Video->CursorColumn(), 1);
}

TEST(Defragmenter, StaleScratchFileOnDriveCFromTheEnvironmentIsDeleted) {
  TempDir drive;
  WriteFile(drive.File(kScratch), std::string(5000, 'X'));
  ::setenv("WXOWL_DRIVE_C", drive.Path().c_str(), 1);
  CaptureOptions options;
  options.ProgramArgs = {"/?"};
  const CaptureRun run = Capture(options);
  ::unsetenv("WXOWL_DRIVE_C");
  EXPECT_EQ(run.Result.Status, 0) << run.Result.Error;
  EXPECT_EQ(CountOp(run.Trace, "CreateFile"), 575);
  EXPECT_FALSE(FileExists(drive.File(kScratch)));
}

// A break waits for the next console output, so the churn runs to its end first and its
// last pass stays on the disk with only the whole buffers it wrote; the rest is lost.
TEST(Defragmenter, CtrlBreakDuringAChurnEndsAtTheNextMessageAndLeavesTheScratchFile) {
  TempDir reference;
  const CaptureRun full = Capture(OnDrive(reference.Path()));
  ASSERT_EQ(full.Result.Status, 0);

  struct Case {
    int Churn;  // 1-based
    const char* NextOutput;
    int64_t Left;
  };
  const Case cases[] = {{1, "EndLine", 384}, {2, "EndLine", 896}, {5, "PutText", 640},
                        {6, "PutText", 0},   {7, "EndLine", 1920}};
  for (const Case& c : cases) {
    SCOPED_TRACE("churn " + std::to_string(c.Churn));
    int passes = 0;
    for (int k = 0; k < c.Churn; ++k) passes += kChurns[k].Passes;
    const int firstPass = passes - kChurns[c.Churn - 1].Passes + 1;
    // The break comes right after the first write of the churn's middle pass.
    const int middle = firstPass + kChurns[c.Churn - 1].Passes / 2;
    int64_t n = 0;
    for (int creates = 0; creates < middle; ++n) creates += full.Trace[size_t(n)].Op == "CreateFile";
    ASSERT_EQ(full.Trace[size_t(n)].Op, "AppendText");
    TempDir drive;
    CaptureOptions options = OnDrive(drive.Path());
    options.BreakAfterEvent = n + 1;
    const CaptureRun run = Capture(options);
    EXPECT_EQ(run.Result.Status, 255);
    ASSERT_GE(run.Trace.size(), 3u);
    const TraceLine& interrupted = run.Trace[run.Trace.size() - 3];
    EXPECT_EQ(interrupted.Op, c.NextOutput);
    EXPECT_EQ(Field(interrupted.Json, "result"), "");
    EXPECT_EQ(run.Trace[run.Trace.size() - 2].Op, "Break");
    EXPECT_EQ(Field(run.Trace.back().Json, "status"), "255");
    EXPECT_EQ(CountOp(run.Trace, "CreateFile"), passes);
    for (size_t i = size_t(n); i + 3 < run.Trace.size(); ++i)
      ASSERT_TRUE(run.Trace[i].Op == "CreateFile" || run.Trace[i].Op == "AppendText") << run.Trace[i].Json;
    EXPECT_TRUE(FileExists(drive.File(kScratch)));
    EXPECT_EQ(ReadFile(drive.File(kScratch)), Repeated(size_t(c.Left)));
    EXPECT_NE(run.Screen.find("^C"), std::string::npos);
  }
}

// Each fault is made for real; the run stops at the failing operation with its DOS number,
// one report line on standard output and on the console.
struct Fault {
  const char* Name;
  std::function<void(const std::string& dir, const std::string& outside)> Make;
  int Error;
  const char* FailingOp;
  std::function<void(const std::string& dir, const std::string& outside)> Check;
};

void ExpectFaultStop(const Fault& fault, const std::string& dir, const std::string& outside) {
  SCOPED_TRACE(fault.Name);
  if (fault.Make) fault.Make(dir, outside);
  testing::internal::CaptureStdout();
  const CaptureRun run = Capture(OnDrive(dir));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string report = "Runtime error " + std::to_string(fault.Error);
  EXPECT_EQ(run.Result.Status, fault.Error);
  EXPECT_EQ(out, report + "\n");
  ASSERT_GE(run.Trace.size(), 2u);
  EXPECT_EQ(run.Trace[run.Trace.size() - 2].Op, fault.FailingOp);
  EXPECT_EQ(run.Trace.back().Op, "ExitProgram");
  EXPECT_EQ(Field(run.Trace.back().Json, "status"), std::to_string(fault.Error));
  const size_t at = run.Screen.find(report);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(run.Screen.find(report, at + 1), std::string::npos);
  // Every failure comes while the cursor waits behind a message: the report starts a line.
  int reportRows = 0;
  for (int row = 1; row <= 25; ++row)
    reportRows += ScreenRow(run.Screen, "text", row).rfind(report, 0) == 0;
  EXPECT_EQ(reportRows, 1) << "the report does not start a line of its own";
  if (fault.Check) fault.Check(dir, outside);
}

TEST(Defragmenter, WhatStandsAtTheScratchNameIsRefusedAndLeftAlone) {
  const std::string precious = "precious, not to be lost";
  int reader = -1;
  const Fault faults[] = {
      {"a directory",
       [](const std::string& dir, const std::string&) { fs::create_directory(dir + "/" + kScratch); }, 5,
       "CreateFile",
       [](const std::string& dir, const std::string&) { EXPECT_TRUE(fs::is_directory(dir + "/" + kScratch)); }},
      {"a read-only file",
       [&](const std::string& dir, const std::string&) {
         WriteFile(dir + "/" + kScratch, precious);
         ::chmod((dir + "/" + kScratch).c_str(), 0444);
       },
       5, "CreateFile",
       [&](const std::string& dir, const std::string&) { EXPECT_EQ(ReadFile(dir + "/" + kScratch), precious); }},
      {"a link to a file",
       [&](const std::string& dir, const std::string& outside) {
         WriteFile(outside + "/target", precious);
         fs::create_symlink(outside + "/target", dir + "/" + kScratch);
       },
       5, "CreateFile",
       [&](const std::string& dir, const std::string& outside) {
         EXPECT_EQ(fs::read_symlink(dir + "/" + kScratch), outside + "/target");
         EXPECT_EQ(ReadFile(outside + "/target"), precious);
       }},
      {"a link to nothing yet",
       [](const std::string& dir, const std::string& outside) {
         fs::create_symlink(outside + "/made", dir + "/" + kScratch);
       },
       5, "CreateFile",
       [](const std::string& dir, const std::string& outside) {
         EXPECT_TRUE(fs::is_symlink(dir + "/" + kScratch));
         EXPECT_FALSE(FileExists(outside + "/made"));
       }},
      {"a second name of a file outside",
       [&](const std::string& dir, const std::string& outside) {
         WriteFile(outside + "/precious", precious);
         fs::create_hard_link(outside + "/precious", dir + "/" + kScratch);
       },
       5, "CreateFile",
       [&](const std::string& dir, const std::string& outside) {
         EXPECT_EQ(ReadFile(outside + "/precious"), precious);
         EXPECT_EQ(fs::hard_link_count(dir + "/" + kScratch), 2u);
       }},
      {"a FIFO with a reader",
       [&](const std::string& dir, const std::string&) {
         ::mkfifo((dir + "/" + kScratch).c_str(), 0666);
         // Held open for reading, so that an open for writing succeeds.
         reader = ::open((dir + "/" + kScratch).c_str(), O_RDONLY | O_NONBLOCK);
       },
       5, "CreateFile",
       [&](const std::string& dir, const std::string&) {
         EXPECT_TRUE(fs::is_fifo(dir + "/" + kScratch));
         ::close(reader);
       }},
  };
  for (const Fault& fault : faults) {
    TempDir drive, outside;
    ExpectFaultStop(fault, drive.Path(), outside.Path());
  }
}

TEST(Defragmenter, DriveFaultsStopWithTheirDosErrorNumbers) {
  struct DriveFault {
    const char* Name;
    const char* TmpfsOptions;
    bool ReadOnly, Full;
    int Error;
    const char* FailingOp;
    int64_t ScratchLeft;  // -1: none
  };
  const DriveFault cases[] = {
      {"a read-only drive C: the disk is write-protected", "size=64k", true, false, 150, "CreateFile", -1},
      {"a directory that takes no new entry", "size=64k,nr_inodes=1", false, false, 5, "CreateFile", -1},
      // The first full buffer finds no room; the file made before that stays, empty.
      {"a full drive C", "size=4k", false, true, 101, "AppendText", 0},
  };
  for (const DriveFault& c : cases) {
    TempDir drive, outside;
    TmpfsMount mount(drive.Path(), c.TmpfsOptions);
    if (!mount.Skip().empty()) GTEST_SKIP() << mount.Skip() << ": read-only and full drives need a tmpfs of their own";
    if (c.ReadOnly) {
      ASSERT_TRUE(mount.MakeReadOnly()) << std::strerror(errno);
    }
    if (c.Full) {
      WriteFile(drive.File("filler"), std::string(4096, 'f'));
      ASSERT_EQ(SizeOf(drive.File("filler")), 4096);
    }
    const Fault fault{c.Name, {}, c.Error, c.FailingOp, [&](const std::string& dir, const std::string&) {
                        EXPECT_EQ(SizeOf(dir + "/" + kScratch), c.ScratchLeft);
                      }};
    ExpectFaultStop(fault, drive.Path(), outside.Path());
  }
}

// Another process may put anything at the scratch name between any two calls. Here a FIFO
// and a plain file take turns there as fast as they can, so that some opens meet the FIFO
// (with no reader, where an open for writing would wait for ever). Every run still ends by
// itself: with 0, or with 5 where a pass or the deletion met the FIFO.
TEST(Defragmenter, AFifoSwappedInAtTheScratchNameNeverBlocks) {
  const char* binary = std::getenv("WXOWL_BINARY_DIR");
  if (!binary) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  TempDir drive;
  const std::string name = drive.File(kScratch), fifo = drive.File("fifo"), plain = drive.File("plain");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load()) {
      ::mkfifo(fifo.c_str(), 0666);
      ::rename(fifo.c_str(), name.c_str());
      ::close(::open(plain.c_str(), O_WRONLY | O_CREAT, 0666));
      ::rename(plain.c_str(), name.c_str());
    }
  });
  int ended = 0, hung = 0;
  for (int run = 0; run < 30; ++run) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl((std::string(binary) + "/wx-owl-capture").c_str(), "wx-owl-capture", "--drive-c",
              drive.Path().c_str(), "--", "/?", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = -1;
    if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
      ++hung;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 5) << WEXITSTATUS(status);
    ++ended;
  }
  stop.store(true);
  swapper.join();
  EXPECT_EQ(hung, 0) << "of 30 runs";
  EXPECT_EQ(ended, 30);
}

}  // namespace

}  // namespace wxowl
