// The golden record: whole runs of wx-owl-capture, each reduced to a small digest of its
// trace, its DelayMs screen checksums, its final screen and its exit status, and a few PNGs
// of the show, checked in under tests/golden/. Only the executable and its documented
// formats are used, so the record holds whatever the source tree looks like inside.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace wxowl {

namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(__FILE__).parent_path() / "golden";

uint64_t Fnv1a(std::string_view bytes, uint64_t hash = 14695981039346656037ull) {
  for (char c : bytes) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
  return hash;
}

std::string Hex(uint64_t value, int digits) {
  char text[20];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value) & (~0ull >> (64 - 4 * digits)));
  return text;
}

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

struct RunOutput {
  int Status = -1;
  std::string Trace, Screen;
};

// Runs wx-owl-capture with `args` (already quoted for the shell) and reads back what it wrote.
RunOutput RunCaptureExecutable(const std::string& args, const TempDir& out) {
  const std::string command = Quoted(std::string(std::getenv("WXOWL_BINARY_DIR")) + "/wx-owl-capture") +
                              " --trace " + Quoted(out.File("trace")) + " --screen " +
                              Quoted(out.File("screen")) + " " + args + " >/dev/null 2>" +
                              Quoted(out.File("stderr"));
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out.File("trace")), ReadFile(out.File("screen"))};
}

// SKEW prints how many megabytes drive C holds, which is the machine's, not the program's:
// the digest keeps the calls and the screen row but not the figures.
std::string WithoutDriveFigures(std::string traceLine) {
  const std::string op = Field(traceLine, "op");
  const std::string field = op.rfind("Drive", 0) == 0 ? "\"result\":" : op == "PutNumber" ? "\"value\":" : "";
  if (const size_t at = traceLine.find(field); !field.empty() && at != std::string::npos)
    traceLine.replace(at + field.size(), traceLine.find('}', at) - at - field.size(), "#");
  return traceLine;
}

std::string ScreenWithoutDriveFigures(std::string screen) {
  if (const size_t at = screen.find("\"Drive C: "); at != std::string::npos)
    screen.replace(at, screen.find('"', at + 1) - at + 1, "\"Drive C: # megabytes of files\"");
  return screen;
}

// The digest of one run: totals first, then one line per virtual second so that a person
// sees where a run moved: its events and its DelayMs screen checksums, counted and hashed.
std::string Digest(const std::string& args, const RunOutput& run, bool maskDrive) {
  struct Second {
    int64_t Events = 0, Delays = 0, Changes = 0;
    uint64_t EventHash = Fnv1a(""), ScreenHash = Fnv1a("");
  };
  std::vector<std::pair<int64_t, Second>> seconds;
  uint64_t events = Fnv1a(""), screens = Fnv1a("");
  int64_t eventCount = 0, delayCount = 0;
  std::string lastScreen;
  size_t begin = 0;
  while (begin < run.Trace.size()) {
    const size_t end = run.Trace.find('\n', begin);
    std::string line = run.Trace.substr(begin, end - begin);
    begin = end == std::string::npos ? run.Trace.size() : end + 1;
    if (maskDrive) line = WithoutDriveFigures(line);
    const int64_t second = int64_t(std::stod(Field(line, "t")) / 1000);
    if (seconds.empty() || seconds.back().first != second) seconds.push_back({second, {}});
    Second& s = seconds.back().second;
    ++eventCount;
    ++s.Events;
    events = Fnv1a(line + "\n", events);
    s.EventHash = Fnv1a(line + "\n", s.EventHash);
    if (Field(line, "op") != "DelayMs") continue;
    const std::string screen = Field(line, "screen");
    ++delayCount;
    ++s.Delays;
    if (screen != lastScreen) ++s.Changes;
    lastScreen = screen;
    screens = Fnv1a(screen, screens);
    s.ScreenHash = Fnv1a(screen, s.ScreenHash);
  }
  const std::string screen = maskDrive ? ScreenWithoutDriveFigures(run.Screen) : run.Screen;
  std::string digest = "wx-owl-capture " + args + "\n";
  digest += "exit " + std::to_string(run.Status) + "\n";
  digest += "final screen " + Hex(Fnv1a(screen), 16) + "\n";
  digest += "events " + std::to_string(eventCount) + " " + Hex(events, 16) + "\n";
  digest += "delays " + std::to_string(delayCount) + " " + Hex(screens, 16) + "\n";
  digest += "# second: events, their hash; delays, screen changes, hash of their screens\n";
  for (const auto& [second, s] : seconds) {
    char line[96];
    std::snprintf(line, sizeof line, "%4lld: %7lld %s; %4lld %4lld %s\n", static_cast<long long>(second),
                  static_cast<long long>(s.Events), Hex(s.EventHash, 8).c_str(), static_cast<long long>(s.Delays),
                  static_cast<long long>(s.Changes), Hex(s.ScreenHash, 8).c_str());
    digest += line;
  }
  return digest;
}

fs::path ActualPath(const fs::path& reference) {
  return reference.parent_path() / (reference.stem().string() + "-ACTUAL" + reference.extension().string());
}

// WXOWL_UPDATE_GOLDEN=1: every reference that is missing or differs is written anew in place.
bool Updating() {
  const char* update = std::getenv("WXOWL_UPDATE_GOLDEN");
  return update && std::string_view(update) == "1";
}

// A missing reference is written and fails; a mismatch is saved as NAME-ACTUAL.EXT and fails.
// When updating, both write the reference itself and pass.
template <typename Same, typename Save>
void CompareWithReference(const fs::path& reference, Same same, Save save) {
  std::error_code ec;
  if (!fs::exists(reference)) {
    fs::create_directories(reference.parent_path(), ec);
    save(reference);
    if (Updating()) std::cout << "wrote " << reference << "\n";
    else ADD_FAILURE() << "no reference yet: wrote " << reference << "; look at it and commit it";
    return;
  }
  const std::string difference = same(reference);
  if (difference.empty() || Updating()) fs::remove(ActualPath(reference), ec);
  if (difference.empty()) return;
  if (Updating()) {
    save(reference);
    std::cout << "rewrote " << reference << " (" << difference << ")\n";
    return;
  }
  save(ActualPath(reference));
  ADD_FAILURE() << reference.filename() << " differs (" << difference << "); this run's is "
                << ActualPath(reference);
}

void CompareText(const std::string& name, const std::string& actual) {
  CompareWithReference(
      kGoldenDir / name,
      [&](const fs::path& reference) -> std::string {
        const std::string expected = ReadFile(reference);
        if (expected == actual) return "";
        if (!Updating()) {
          EXPECT_EQ(expected, actual);
        }
        const auto first = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first;
        return "from line " + std::to_string(std::count(expected.begin(), first, '\n') + 1);
      },
      [&](const fs::path& path) { std::ofstream(path, std::ios::binary) << actual; });
}

void ComparePng(const std::string& name, const std::string& actualFile) {
  const Pixels actual = ReadPng(actualFile);
  ASSERT_GT(actual.Width, 0) << actualFile << " is no readable PNG";
  CompareWithReference(
      kGoldenDir / name,
      [&](const fs::path& reference) -> std::string {
        const Pixels expected = ReadPng(reference);
        if (expected.Width != actual.Width || expected.Height != actual.Height)
          return std::to_string(actual.Width) + "x" + std::to_string(actual.Height) + " instead of " +
                 std::to_string(expected.Width) + "x" + std::to_string(expected.Height);
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < actual.Rgb.size(); i += 3)
          if (!std::equal(&actual.Rgb[i], &actual.Rgb[i] + 3, &expected.Rgb[i]) && differing++ == 0) first = i / 3;
        if (!differing) return "";
        return std::to_string(differing) + " dots, the first at x " + std::to_string(first % actual.Width) +
               ", y " + std::to_string(first / actual.Width);
      },
      [&](const fs::path& path) { fs::copy_file(actualFile, path, fs::copy_options::overwrite_existing); });
}

bool HaveBinary() { return std::getenv("WXOWL_BINARY_DIR") != nullptr; }

struct RunCase {
  const char* Name;
  const char* Args;  // for the shell; DRIVE stands for a fresh empty folder as drive C
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.Name; }

class GoldenRun : public testing::TestWithParam<RunCase> {};

TEST_P(GoldenRun, DigestMatchesTheRecord) {
  if (!HaveBinary()) GTEST_SKIP() << "WXOWL_BINARY_DIR is not set (run through ctest)";
  TempDir out, drive;
  std::string args = GetParam().Args;
  const bool usesDrive = args.find("DRIVE") != std::string::npos;
  std::string shellArgs = args;
  if (usesDrive) shellArgs.replace(shellArgs.find("DRIVE"), 5, Quoted(drive.Path()));
  const RunOutput run = RunCaptureExecutable(shellArgs, out);
  ASSERT_FALSE(run.Trace.empty()) << ReadFile(out.File("stderr"));
  CompareText(std::string(GetParam().Name) + ".txt", Digest(args, run, usesDrive));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GoldenRun,
    testing::Values(
        RunCase{"show-seed1-key9000", "--seed 1 --key 9000 --no-drive-c"},
        // Enter ends the glow and is the key read after the fade; F1 comes after that read.
        RunCase{"show-seed7-key8000-f1", "--seed 7 --key 8000 --key 20000:0,59 --no-drive-c"},
        // The credits poll no key and write no console text: the break is seen at the farewell.
        RunCase{"break-in-credits", "--seed 1 --key 9000 --break 22000 --no-drive-c"},
        RunCase{"skew", "--drive-c DRIVE -- /?"}),
    [](const auto& param) {
      std::string name = param.param.Name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(GoldenPictures, ThePngsOfOneShowMatchTheRecord) {
  if (!HaveBinary()) GTEST_SKIP() << "WXOWL_BINARY_DIR is not set (run through ctest)";
  // The key at 12 s ends the glow; the red wash runs until 18.5 s, the credits from 22.8 s,
  // and the last moment is after the end: the farewell page as it stays.
  const std::pair<int, const char*> moments[] = {
      {5000, "static"}, {10000, "glow"}, {15000, "red-wash"}, {25500, "credits"}, {60000, "farewell"}};
  TempDir out;
  std::string args = "--seed 1 --key 12000 --no-drive-c";
  for (const auto& [ms, name] : moments) args += " --png " + Quoted(std::to_string(ms) + ":" + out.File(name));
  ASSERT_EQ(RunCaptureExecutable(args, out).Status, 0) << ReadFile(out.File("stderr"));
  for (const auto& [ms, name] : moments) {
    SCOPED_TRACE(name);
    ComparePng(std::string(name) + ".png", out.File(name));
  }
}

}  // namespace

}  // namespace wxowl
