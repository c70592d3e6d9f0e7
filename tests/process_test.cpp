// wx-owl and wx-owl-capture as processes among others: what they do with the descriptors,
// limits, output and displays they are given, seen from the shell that starts them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace wxowl {
namespace {

namespace fs = std::filesystem;

const std::string kScratch = "$$$$$$$$.$$$";

struct Ended {
  int Status;  // the shell's $?; 124 when it had not ended after 20 s
  std::string Out, Err;
};

// Runs a shell command line in which BIN stands for the folder of the executables; standard
// input is /dev/null unless the line says otherwise.
Ended Shell(const std::string& line) {
  TempDir out;
  const std::string bin = std::getenv("WXOWL_BINARY_DIR");
  std::string command = line;
  for (size_t at; (at = command.find("BIN")) != std::string::npos;) command.replace(at, 3, bin);
  const std::string full = "timeout -s KILL 20 sh -c '" + command + "' </dev/null >" + out.File("out") + " 2>" +
                           out.File("err");
  const int status = std::system(full.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return {code == 137 ? 124 : code, ReadFile(out.File("out")), ReadFile(out.File("err"))};
}

bool Skip() { return !std::getenv("WXOWL_BINARY_DIR"); }

// Every failure of SKEW comes while the cursor waits behind a message; the report still
// stands on a line of its own in what the console writes to standard output.
TEST(PlainConsole, TheFailureReportIsALineOfItsOwn) {
  if (Skip()) GTEST_SKIP() << "needs WXOWL_BINARY_DIR";
  TempDir drive;
  fs::create_directory(drive.File(kScratch));
  const Ended run = Shell("WXOWL_FRONTEND=terminal WXOWL_DRIVE_C=" + drive.Path() + " BIN/wx-owl /?");
  EXPECT_EQ(run.Status, 5) << run.Err;
  const std::string tail = "Initializing a complete refragmentation...\nRuntime error 5\n";
  ASSERT_GE(run.Out.size(), tail.size()) << run.Out;
  EXPECT_EQ(run.Out.substr(run.Out.size() - tail.size()), tail);
}

}  // namespace
}  // namespace wxowl
