// The capture host as tests and recordings use it: its command line, keys and breaks at
// given moments, and the choice of mode by the first argument.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/program.h"
#include "hosts/capture/capture_outputs.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

// The command line and what the program ran: FirstArgument's result and the next event.
TEST(ModeSelection, OnlyAFirstArgumentOfExactlySlashQuestionMarkRunsTheDefragmenter) {
  struct Case {
    std::vector<std::string> Args;
    const char* First;
    bool Defragmenter;
  };
  const Case cases[] = {
      {{}, "", false},
      {{"/?", "more", "words"}, "/?", true},
      {{"/?"}, "/?", true},
      {{"x", "/?"}, "x", false},
      {{"/?x"}, "/?x", false},
      {{"-?"}, "-?", false},
      {{"/h"}, "/h", false},
      {{"?"}, "?", false},
      {{"//?"}, "//?", false},
      // The arguments joined by spaces make the command tail; its first word starts after
      // any white space or control character, as on DOS.
      {{" /?"}, "/?", true},
      {{"\t/?"}, "/?", true},
      {{"", "/?"}, "/?", true},
      {{"/?\x01x"}, "/?", true},
      {{" x /?"}, "x", false},
      {{"/"}, "/", false},
  };
  for (const Case& c : cases) {
    std::string name = "args:";
    for (const std::string& a : c.Args) name += " [" + a + "]";
    SCOPED_TRACE(name);
    CaptureOptions options;
    options.NoDriveC = true;
    options.ProgramArgs = c.Args;
    options.MaxMs = 1000;  // the advertisement is seen to start; it runs fully below
    const CaptureRun run = Capture(options);
    ASSERT_GE(run.Trace.size(), 2u);
    EXPECT_EQ(run.Trace[0].Op, "FirstArgument");
    EXPECT_EQ(Field(run.Trace[0].Json, "result"), c.First);
    if (c.Defragmenter) {
      EXPECT_EQ(run.Trace[1].Op, "DriveTotalBytes");
      EXPECT_EQ(run.Result.Status, 0);
    } else {
      EXPECT_EQ(run.Trace[1].Json, "{\"t\":0,\"op\":\"SetVideoMode\",\"mode\":19}");
      EXPECT_EQ(run.Result.Status, 124);
    }
  }
}

TEST(ModeSelection, WithoutArgumentsTheAdvertisementRunsToExitStatusZero) {
  CaptureOptions options;
  options.Keys = {{20000, 13, 0}};
  options.MaxMs = 120000;
  const CaptureRun run = Capture(options);
  EXPECT_EQ(run.Result.Status, 0) << run.Result.Error;
  EXPECT_EQ(run.Trace.back().Json.substr(run.Trace.back().Json.find("\"op\"")), "\"op\":\"ExitProgram\",\"status\":0}");
  EXPECT_EQ(CountOp(run.Trace, "DriveTotalBytes"), 0);
  EXPECT_EQ(CountOp(run.Trace, "CreateFile"), 0);
}

// Keys reach the buffer in the order given, each at the first poll at or after its moment.
TEST(CaptureHost, KeysArriveWithTheirCodesAtTheFirstPollAtOrAfterTheirTime) {
  CaptureOptions options;
  options.Keys = {{100, 65, 0}, {20000, 0, 59}};
  options.MaxMs = 120000;
  const CaptureRun run = Capture(options);
  EXPECT_EQ(run.Result.Status, 0) << run.Result.Error;
  std::vector<std::string> reads;
  double lastFalse = -1, firstTrueAfter = -1;
  for (const TraceLine& line : run.Trace) {
    if (line.Op == "ReadKeyCode") reads.push_back(Field(line.Json, "result"));
    if (line.Op != "KeyAvailable" || !reads.size()) continue;
    if (Field(line.Json, "result") == "false" && firstTrueAfter < 0) lastFalse = line.T;
    if (Field(line.Json, "result") == "true" && firstTrueAfter < 0 && lastFalse >= 0) firstTrueAfter = line.T;
  }
  // The key of the static stretch is drained; F1's 0 is the one key the show reads at its end.
  EXPECT_EQ(reads, (std::vector<std::string>{"65", "0"}));
  EXPECT_LT(lastFalse, 20000);
  EXPECT_GE(firstTrueAfter, 20000);
  EXPECT_LT(firstTrueAfter - lastFalse, 100);
}

TEST(CaptureHost, BreakAtAConsoleOutputEchoesCaretCAndEndsWith255) {
  struct Case {
    const char* Name;
    std::optional<int64_t> Ms, AfterEvent;
    const char* Interrupted;
    const char* Attr;  // of the echo
  };
  const Case cases[] = {
      // Time stands still in SKEW, so a break at 0 waits for its first console output.
      {"--break 0", 0, std::nullopt, "ClearConsole", "07"},
      {"--break #3", std::nullopt, 3, "PutText", "1f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir drive;
    CaptureOptions options;
    options.DriveC = drive.Path();
    options.ProgramArgs = {"/?"};
    options.BreakMs = c.Ms;
    options.BreakAfterEvent = c.AfterEvent;
    const CaptureRun run = Capture(options);
    EXPECT_EQ(run.Result.Status, 255);
    std::vector<std::string> ops;
    for (const TraceLine& line : run.Trace) ops.push_back(line.Op);
    std::vector<std::string> expected = {"FirstArgument", "DriveTotalBytes"};
    if (std::string(c.Interrupted) == "PutText") expected.push_back("ClearConsole");
    expected.insert(expected.end(), {c.Interrupted, "Break", "ExitProgram"});
    EXPECT_EQ(ops, expected);
    EXPECT_EQ(Field(run.Trace.back().Json, "status"), "255");
    // The interrupted output is not performed: no banner, just the echo and a line end.
    EXPECT_EQ(ScreenRow(run.Screen, "text", 1), "^C" + std::string(78, ' '));
    EXPECT_EQ(ScreenRow(run.Screen, "attr", 1).substr(0, 4), std::string(c.Attr) + c.Attr);
    EXPECT_NE(run.Screen.find("\"cursor\":{\"column\":1,\"row\":2,"), std::string::npos);
  }
}

TEST(CaptureHost, BreakAtAKeyPollEndsTheAdvertisementWith255) {
  CaptureOptions options;
  options.BreakMs = 12345;
  const CaptureRun run = Capture(options);
  EXPECT_EQ(run.Result.Status, 255);
  ASSERT_GE(run.Trace.size(), 4u);
  const TraceLine& poll = run.Trace[run.Trace.size() - 3];
  EXPECT_EQ(poll.Op, "KeyAvailable");
  EXPECT_EQ(Field(poll.Json, "result"), "");
  EXPECT_GE(poll.T, 12345);
  EXPECT_EQ(run.Trace[run.Trace.size() - 2].Op, "Break");
  EXPECT_EQ(Field(run.Trace.back().Json, "status"), "255");
  // Every earlier poll came before the break's moment.
  for (size_t i = 0; i + 3 < run.Trace.size(); ++i)
    if (run.Trace[i].Op == "KeyAvailable") {
      ASSERT_LT(run.Trace[i].T, 12345) << run.Trace[i].Json;
    }
}

TEST(CaptureHost, BreakAfterTheNthEventCountsEventsWithoutATraceToo) {
  TempDir drive, out;
  CaptureOptions options;
  options.DriveC = drive.Path();
  options.ProgramArgs = {"/?"};
  options.BreakAfterEvent = 3;
  options.ScreenPath = out.File("screen.json");
  EXPECT_EQ(RunCapture(options, RunProgram).Status, 255);
  EXPECT_EQ(ScreenRow(ReadFile(options.ScreenPath), "text", 1), "^C" + std::string(78, ' '));
}

// Each output is written under a hidden name and renamed into place: a full disk fails the
// run with the disk's reason and leaves no file, neither under the name asked for nor hidden.
TEST(CaptureHost, AFileThatCannotBeWrittenEndsTheRunWithStatus2AndItsReason) {
  struct Case {
    const char* Why;
    void (*Aim)(CaptureOptions&, const std::string& path);
    const char* Line;
  };
  const Case cases[] = {
      {"trace", [](CaptureOptions& o, const std::string& p) { o.TracePath = p; }, "cannot finish the trace "},
      {"screen", [](CaptureOptions& o, const std::string& p) { o.ScreenPath = p; }, "cannot write the screen "},
      {"picture", [](CaptureOptions& o, const std::string& p) { o.Pngs = {{0, p}}; }, "cannot write "},
      {"sound", [](CaptureOptions& o, const std::string& p) { o.WavPath = p; }, "cannot write the sound "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    TempDir drive, disk;
    TmpfsMount mount(disk.Path(), "size=4k");
    if (!mount.Skip().empty()) GTEST_SKIP() << mount.Skip() << ": a full disk needs a tmpfs of its own";
    std::ofstream(disk.File("filler")) << std::string(4096, 'f');
    CaptureOptions options;
    options.DriveC = drive.Path();
    options.ProgramArgs = {"/?"};
    c.Aim(options, disk.File("out"));
    const CaptureResult result = RunCapture(options, RunProgram);
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Error, c.Line + disk.File("out") + ": No space left on device");
    EXPECT_EQ(FolderNames(disk.Path()), std::vector<std::string>{"filler"});
  }
  // A trace is written in large blocks: one that fails in the middle is reported too.
  TempDir disk;
  TmpfsMount mount(disk.Path(), "size=256k");
  CaptureOptions options;
  options.Seed = 1;
  options.NoDriveC = true;
  options.TracePath = disk.File("trace");
  options.MaxMs = 20000;
  EXPECT_NE(RunCapture(options, RunProgram).Error.find("cannot finish the trace " + options.TracePath +
                                                       ": No space left on device"),
            std::string::npos);
  EXPECT_TRUE(FolderNames(disk.Path()).empty());
}

// An output named by a link replaces the link: the file it leads to, outside the folder
// asked for, is never written.
TEST(CaptureHost, AnOutputNamedByALinkReplacesTheLinkNotTheFileItLeadsTo) {
  const std::pair<const char*, void (*)(CaptureOptions&, const std::string&)> outputs[] = {
      {"trace", [](CaptureOptions& o, const std::string& p) { o.TracePath = p; }},
      {"screen", [](CaptureOptions& o, const std::string& p) { o.ScreenPath = p; }},
      {"sound", [](CaptureOptions& o, const std::string& p) { o.WavPath = p; }},
      {"picture", [](CaptureOptions& o, const std::string& p) { o.Pngs = {{0, p}}; }},
  };
  for (const auto& [what, aim] : outputs) {
    SCOPED_TRACE(what);
    TempDir dir, outside;
    std::ofstream(outside.File("precious")) << "precious";
    std::filesystem::create_symlink(outside.File("precious"), dir.File("out"));
    CaptureOptions options;
    options.NoDriveC = true;
    options.ProgramArgs = {"/?"};
    aim(options, dir.File("out"));
    EXPECT_EQ(RunCapture(options, RunProgram).Status, 0);
    EXPECT_EQ(ReadFile(outside.File("precious")), "precious");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.File("out"))));
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"out"});
  }
}

// A name that cannot take a file is refused before any work, one line for each: nothing is
// begun, nothing at the name is touched (a device would be replaced by a rename), nothing
// waits on a FIFO.
TEST(CaptureHost, AnOutputNameThatCannotTakeAFileIsRefusedBeforeAnyWork) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
  const std::pair<std::string, const char*> names[] = {
      {dir.File("folder"), "it is a folder"},
      {dir.File("fifo"), "it is a FIFO"},
      {"/dev/full", "it is in /dev, which holds devices, not files"},
      {dir.File("missing/out"), "No such file or directory"},
  };
  const std::pair<void (*)(CaptureOptions&, const std::string&), const char*> outputs[] = {
      {[](CaptureOptions& o, const std::string& p) { o.TracePath = p; }, "the trace "},
      {[](CaptureOptions& o, const std::string& p) { o.ScreenPath = p; }, "the screen "},
      {[](CaptureOptions& o, const std::string& p) { o.WavPath = p; }, "the sound "},
      {[](CaptureOptions& o, const std::string& p) { o.Pngs = {{5000, p}}; }, ""},
  };
  for (const auto& [path, reason] : names)
    for (const auto& [aim, what] : outputs) {
      SCOPED_TRACE(path + " as " + what);
      CaptureOptions options;
      options.NoDriveC = true;
      aim(options, path);
      const CaptureResult result = RunCapture(options, RunProgram);
      EXPECT_EQ(result.Status, 2);
      EXPECT_EQ(result.Error, "cannot write " + std::string(what) + path + ": " + reason);
      EXPECT_EQ(result.VirtualMs, 0);
      EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"fifo", "folder"}));
      EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
  // Every name that cannot is named, not only the first.
  CaptureOptions two;
  two.NoDriveC = true;
  two.TracePath = dir.File("folder");
  two.Pngs = {{0, dir.File("fifo")}};
  EXPECT_EQ(RunCapture(two, RunProgram).Error, "cannot write the trace " + dir.File("folder") +
                                                    ": it is a folder\ncannot write " + dir.File("fifo") +
                                                    ": it is a FIFO");
}

TEST(CaptureOptions, GoodCommandLines) {
  CaptureOptions o;
  std::string error;
  ASSERT_TRUE(ParseCaptureOptions({"--seed", "4294967295", "--key", "250", "--key", "300:27", "--key", "400:0,59",
                                   "--break", "#12", "--drive-c", "/d", "--trace", "t", "--screen", "s", "--png",
                                   "5:a:b.png", "--max-ms", "0", "--", "/?", "--seed", "x"},
                                  o, error))
      << error;
  EXPECT_EQ(o.Seed, 4294967295u);
  ASSERT_EQ(o.Keys.size(), 3u);
  EXPECT_EQ(o.Keys[0].Ms, 250);
  EXPECT_EQ(o.Keys[0].Code, 13);
  EXPECT_EQ(o.Keys[1].Code, 27);
  EXPECT_EQ(o.Keys[1].Scan, 0);
  EXPECT_EQ(o.Keys[2].Ms, 400);
  EXPECT_EQ(o.Keys[2].Code, 0);
  EXPECT_EQ(o.Keys[2].Scan, 59);
  EXPECT_EQ(o.BreakAfterEvent, 12);
  EXPECT_FALSE(o.BreakMs);
  EXPECT_EQ(o.DriveC, "/d");
  EXPECT_EQ(o.TracePath, "t");
  EXPECT_EQ(o.ScreenPath, "s");
  ASSERT_EQ(o.Pngs.size(), 1u);
  EXPECT_EQ(o.Pngs[0].Ms, 5);
  EXPECT_EQ(o.Pngs[0].Path, "a:b.png");
  EXPECT_EQ(o.MaxMs, 0);
  EXPECT_EQ(o.ProgramArgs, (std::vector<std::string>{"/?", "--seed", "x"}));

  CaptureOptions b;
  ASSERT_TRUE(ParseCaptureOptions({"--break", "70", "--no-drive-c"}, b, error)) << error;
  EXPECT_EQ(b.BreakMs, 70);
  EXPECT_FALSE(b.BreakAfterEvent);
  EXPECT_TRUE(b.NoDriveC);
  EXPECT_TRUE(b.ProgramArgs.empty());
  EXPECT_FALSE(b.Help);

  // The value in the same word, an unambiguous abbreviation, and -h among other options.
  CaptureOptions c;
  ASSERT_TRUE(ParseCaptureOptions({"--seed=7", "--key=5:0,59", "--max-m=9", "--png=1:x=y.png", "-h", "--", "--"}, c,
                                  error))
      << error;
  EXPECT_EQ(c.Seed, 7u);
  ASSERT_EQ(c.Keys.size(), 1u);
  EXPECT_EQ(c.Keys[0].Scan, 59);
  EXPECT_EQ(c.MaxMs, 9);
  EXPECT_EQ(c.Pngs[0].Path, "x=y.png");
  EXPECT_TRUE(c.Help);
  EXPECT_EQ(c.ProgramArgs, (std::vector<std::string>{"--"}));

  // The video's own options; sizes in thousands, millions and billions of bytes.
  for (const auto& [word, bytes] : std::vector<std::pair<std::string, int64_t>>{
           {"123", 123}, {"10k", 10'000}, {"10M", 10'000'000}, {"2G", 2'000'000'000}, {"1000G", 1'000'000'000'000}}) {
    CaptureOptions v;
    ASSERT_TRUE(ParseCaptureOptions({"--video", "v.mp4", "--max-bytes", word, "--quality", "3", "--from", "500",
                                     "--to", "900"},
                                    v, error))
        << error;
    EXPECT_EQ(v.MaxBytes, bytes) << word;
    EXPECT_EQ(v.Quality, 3);
    EXPECT_EQ(v.FromMs, 500);
    EXPECT_EQ(v.ToMs, 900);
  }

  // A video stops two minutes after its last key unless its own --max-ms says otherwise, or
  // its clip ends later.
  for (const auto& [args, maxMs] : std::vector<std::pair<std::vector<std::string>, int64_t>>{
           {{"--video", "v.mp4"}, 120000},
           {{"--video", "v.mp4", "--to", "200000"}, 200000},
           {{"--key", "90000", "--video", "v.mp4", "--key", "5000"}, 210000},
           {{"--max-ms", "5", "--video", "v.mp4"}, 5},
           {{"--key", "9"}, 3600000}}) {
    CaptureOptions v;
    ASSERT_TRUE(ParseCaptureOptions(args, v, error)) << error;
    EXPECT_EQ(v.MaxMs, maxMs) << args[0];
  }

  // A second parse starts afresh.
  CaptureOptions d;
  ASSERT_TRUE(ParseCaptureOptions({"--version"}, d, error)) << error;
  EXPECT_TRUE(d.Version);
  EXPECT_FALSE(d.Seed);
}

TEST(CaptureOptions, BadCommandLinesAreRefusedWithOneLine) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},          {"--bogus", "1"},       {"stray"},           {"/?"},
      {"--seed"},           {"--seed", "x"},        {"--seed", "-1"},    {"--seed", "4294967296"},
      {"--key", "abc"},     {"--key", "-5"},        {"--key", "5:"},     {"--key", "5:256"},
      {"--key", "5:0,"},    {"--key", "5:0,300"},   {"--key", "5:1,2,3"}, {"--break", "#0"},
      {"--break", "#x"},    {"--break", "-1"},      {"--break", "#"},    {"--break", "1.5"},
      {"--png", "5"},       {"--png", "x:f.png"},   {"--png", "5:"},     {"--max-ms", "-3"},
      {"--max-ms", "ten"},  {"--trace"},            {"--seed", "1", "--key"},
      // Moments past the virtual clock's reach, 9,000,000,000,000 ms, and empty names.
      {"--max-ms", "9000000000001"}, {"--key", "9223372036855"}, {"--break", "9300000000000"},
      {"--png", "9223372036855:f.png"}, {"--trace", ""}, {"--screen", ""}, {"--wav", ""}, {"--drive-c", ""},
      {"--seed="},          {"--no-drive-c=1"},     {"--help=x"},        {"-x"},
      {"-hx"},              {"--s", "1"},           {"--seed", "1", "stray", "--", "/?"},
      {"--video", "v.mp4", "--fps", "x"},          {"--video", "v.mp4", "--size", "640"},
      {"--video", "v.mp4", "--size", "640x"},      {"--video", "v.mp4", "--size", "x480"},
      {"--fps", "30"},      {"--size", "640x480"}, {"--video", ""},
      {"--video", "v.mp4", "--max-bytes", "10X"},  {"--video", "v.mp4", "--max-bytes", "10m"},
      {"--video", "v.mp4", "--max-bytes", "-1"},   {"--video", "v.mp4", "--max-bytes", "1001G"},
      {"--video", "v.mp4", "--max-bytes", "M"},    {"--video", "v.mp4", "--quality", "best"},
      {"--video", "v.mp4", "--from", "-1"},        {"--video", "v.mp4", "--to", "x"},
      {"--max-bytes", "10M"}, {"--quality", "5"},  {"--from", "5"},      {"--to", "5"},
  };
  for (const std::vector<std::string>& args : bad) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    CaptureOptions o;
    std::string error;
    EXPECT_FALSE(ParseCaptureOptions(args, o, error)) << shown;
    EXPECT_FALSE(error.empty()) << shown;
    EXPECT_EQ(error.find('\n'), std::string::npos) << shown;
  }
  // The line names what is wrong.
  const std::pair<std::vector<std::string>, const char*> said[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--s", "1"}, "ambiguous option --s (--seed, --screen, --size)"},
      {{"--max=9"}, "ambiguous option --max (--max-bytes, --max-ms)"},
      {{"--v=x.mp4"}, "ambiguous option --v (--version, --video)"},
      {{"--trace"}, "--trace needs a value"},
      {{"--trace", ""}, "bad value for --trace: "},
      {{"--max-ms", "9300000000000"}, "bad value for --max-ms: 9300000000000"},
      // What the user gave is repeated as a terminal may show it.
      {{"--seed", "\x1b]0;x\x07"}, "bad value for --seed: \\x1b]0;x\\x07"},
      {{"--\xff"}, "unknown option --\\xff"},
      {{"-\x1b"}, "unknown option -\\x1b"},
      {{"stray\r"}, "unexpected argument stray\\r (the program's own arguments go after --)"},
  };
  for (const auto& [args, line] : said) {
    CaptureOptions o;
    std::string error;
    EXPECT_FALSE(ParseCaptureOptions(args, o, error));
    EXPECT_EQ(error, line);
  }
  CaptureOptions latest;
  std::string error;
  EXPECT_TRUE(ParseCaptureOptions({"--max-ms", "9000000000000", "--key", "9000000000000", "--break", "9000000000000",
                                   "--png", "9000000000000:f.png"},
                                  latest, error))
      << error;
}

// Two outputs into one file would overwrite or garble each other (a trace and a WAV written
// together, a trace replaced by the screen), so a command line that names one file twice,
// under any of its names, is refused: through links on the way, links that lead to nothing
// yet, chains of links, and second names of a file.
TEST(CaptureOutputs, TwoOutputsIntoOneFileAreRefused) {
  namespace fs = std::filesystem;
  TempDir dir;
  fs::create_directory(dir.File("sub"));
  std::ofstream(dir.File("taken")) << "x";
  fs::create_symlink(dir.File("taken"), dir.File("link"));
  fs::create_hard_link(dir.File("taken"), dir.File("second"));
  fs::create_symlink("x.mp4", dir.File("y.mp4"));  // to nothing yet
  fs::create_symlink("y.mp4", dir.File("z.mp4"));  // a chain to nothing yet
  fs::create_symlink("sub", dir.File("sublink"));
  fs::create_symlink("../t", dir.File("sub/up"));  // relative to its own folder
  struct Case {
    std::vector<std::string> Args;
    const char* Says;  // "" for a command line that is good
  };
  const Case cases[] = {
      {{"--trace", dir.File("t"), "--screen", dir.File("t")}, "--trace and --screen name the same file: "},
      {{"--wav", dir.File("t"), "--trace", dir.File("sub/../t")}, "--trace and --wav name the same file: "},
      {{"--png", "1:" + dir.File("p.png"), "--png", "2:" + dir.File("./p.png")}, "two --png options name"},
      {{"--video", dir.File("v.mp4"), "--screen", dir.File("v.mp4")}, "--screen and --video name"},
      {{"--trace", dir.File("link"), "--wav", dir.File("taken")}, "--trace and --wav name"},
      {{"--trace", dir.File("second"), "--screen", dir.File("taken")}, "--trace and --screen name"},
      {{"--video", dir.File("x.mp4"), "--wav", dir.File("y.mp4")}, "--wav and --video name the same file: "},
      {{"--trace", dir.File("z.mp4"), "--png", "1:" + dir.File("x.mp4")}, "--trace and --png name"},
      {{"--trace", dir.File("sublink/t"), "--screen", dir.File("sub/t")}, "--trace and --screen name"},
      {{"--trace", dir.File("sub/up"), "--screen", dir.File("t")}, "--trace and --screen name"},
      {{"--trace", dir.File("t"), "--screen", dir.File("s"), "--wav", dir.File("sub/t"), "--png",
        "1:" + dir.File("taken")},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1] + " " + c.Args[2] + " " + c.Args[3]);
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(ParseCaptureOptions(c.Args, o, error)) << error;
    error = CheckCaptureOutputs(o);
    EXPECT_EQ(error.empty(), !*c.Says);
    EXPECT_EQ(error.rfind(c.Says, 0), 0u) << error;
  }
}

// The executable itself: what a caller of wx-owl-capture sees.
struct Exit {
  int Status;
  std::string Out, Err;
};

Exit RunCaptureBinary(const std::string& args) {
  const char* dir = std::getenv("WXOWL_BINARY_DIR");
  TempDir out;
  const std::string command = std::string(dir) + "/wx-owl-capture " + args + " >" + out.File("out") + " 2>" +
                              out.File("err");
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out.File("out")), ReadFile(out.File("err"))};
}

TEST(CaptureExecutable, BadOptionsGiveOneLineTheUsageAndStatus2GivingUpGives124) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "WXOWL_BINARY_DIR is not set (run through ctest)";
  const Exit bad = RunCaptureBinary("--key 5:300 -- /?");
  EXPECT_EQ(bad.Status, 2);
  EXPECT_EQ(bad.Out, "");
  const std::string firstLine = bad.Err.substr(0, bad.Err.find('\n') + 1);
  EXPECT_NE(firstLine.find("--key"), std::string::npos) << bad.Err;
  EXPECT_EQ(bad.Err.substr(firstLine.size()).rfind("usage: wx-owl-capture", 0), 0u) << bad.Err;

  // During the static stretch nothing waits for a key; in the glow the show does.
  const Exit late = RunCaptureBinary("--max-ms 2000");
  EXPECT_EQ(late.Status, 124);
  EXPECT_EQ(late.Out, "");
  EXPECT_EQ(std::count(late.Err.begin(), late.Err.end(), '\n'), 1) << late.Err;
  EXPECT_EQ(late.Err.find("--key"), std::string::npos) << late.Err;
  const Exit waiting = RunCaptureBinary("--max-ms=20000");
  EXPECT_EQ(waiting.Status, 124);
  EXPECT_EQ(std::count(waiting.Err.begin(), waiting.Err.end(), '\n'), 1) << waiting.Err;
  EXPECT_NE(waiting.Err.find("waits for a key"), std::string::npos) << waiting.Err;
  EXPECT_NE(waiting.Err.find("--key"), std::string::npos) << waiting.Err;

  // Two failures: two lines, each with the program's name.
  const Exit twice = RunCaptureBinary("--no-drive-c --png 0:/nonexistent/a.png --screen /nonexistent/s.json -- /?");
  EXPECT_EQ(twice.Status, 2);
  ASSERT_EQ(std::count(twice.Err.begin(), twice.Err.end(), '\n'), 2) << twice.Err;
  EXPECT_EQ(twice.Err.rfind("wx-owl-capture: cannot write the screen /nonexistent/s.json: No such file or directory\n", 0),
            0u)
      << twice.Err;
  EXPECT_NE(twice.Err.find("\nwx-owl-capture: cannot write /nonexistent/a.png"), std::string::npos) << twice.Err;

  // A link to nothing yet names the file it will make: the sound and the video would be one
  // file, so the run is refused in one line before anything is made.
  TempDir dir;
  std::filesystem::create_symlink("x.mp4", dir.File("y.mp4"));
  const Exit shared = RunCaptureBinary("--key 8000 --size 64x48 --fps 5 --video " + dir.File("x.mp4") + " --wav " +
                                       dir.File("y.mp4"));
  EXPECT_EQ(shared.Status, 2);
  EXPECT_EQ(shared.Err, "wx-owl-capture: --wav and --video name the same file: " + dir.File("x.mp4") + "\n");
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"y.mp4"});

  const Exit beyond = RunCaptureBinary("--max-ms 9300000000000 -- /?");
  EXPECT_EQ(beyond.Status, 2);
  EXPECT_EQ(beyond.Err.rfind("wx-owl-capture: bad value for --max-ms: 9300000000000\n", 0), 0u) << beyond.Err;
}

TEST(CaptureExecutable, HelpAndVersionGoToStandardOutputWithStatus0) {
  if (!std::getenv("WXOWL_BINARY_DIR")) GTEST_SKIP() << "WXOWL_BINARY_DIR is not set (run through ctest)";
  for (const char* help : {"--help", "-h", "--seed 3 --help"}) {
    const Exit shown = RunCaptureBinary(help);
    EXPECT_EQ(shown.Status, 0) << help;
    EXPECT_EQ(shown.Err, "") << help;
    EXPECT_EQ(shown.Out.rfind("usage: wx-owl-capture", 0), 0u) << help;
    EXPECT_NE(shown.Out.find("--max-ms"), std::string::npos) << help;
  }
  const Exit version = RunCaptureBinary("--version");
  EXPECT_EQ(version.Status, 0);
  // "wx-owl-capture MAJOR.MINOR.PATCH" and nothing else.
  const std::string prefix = "wx-owl-capture ";
  ASSERT_EQ(version.Out.rfind(prefix, 0), 0u) << version.Out;
  const std::string number = version.Out.substr(prefix.size());
  EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << version.Out;
  EXPECT_EQ(number.find_first_not_of("0123456789."), number.size() - 1) << version.Out;
  EXPECT_EQ(number.back(), '\n') << version.Out;
}

}  // namespace

}  // namespace wxowl
