// The one way every output is written: a hidden file made exclusively in the final name's
// folder, written there and renamed into place. Each attack below is made for real; none may
// write or remove anything outside the folder, report success with anything but the file
// written under the name, or leave a file of its own behind after a failure.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "os/output_file.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

namespace fs = std::filesystem;

const std::string kPrecious = "precious, not to be lost";
const std::string kWritten(200'000, 'w');  // larger than one gathered write

void Plant(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What the folder holds besides the hidden names of the attacks.
std::vector<std::string> Visible(const std::string& folder) {
  std::vector<std::string> names = FolderNames(folder);
  std::erase_if(names, [](const std::string& name) { return name.starts_with(".out."); });
  return names;
}

TEST(OutputFile, AttacksAtTheFinalAndTheHiddenNameNeitherRedirectNorLoseAFile) {
  struct Attack {
    const char* Name;
    // In the folder `dir`, before the file is opened; `outside` is another folder.
    std::function<void(const std::string& dir, const std::string& outside)> Before;
    // Halfway through the writing, given the hidden file's name.
    std::function<void(const std::string& hidden, const std::string& dir, const std::string& outside)> During;
    const char* Says;  // what Open or Commit says; "" when the file is put in place
    std::vector<std::string> Left;  // the folder's names at the end, hidden ones aside
    bool AttackerAtHidden = false;  // what the attack put at the hidden name stays there
  };
  const auto preciousOutside = [](const std::string&, const std::string& outside) {
    Plant(outside + "/precious", kPrecious);
  };
  const Attack attacks[] = {
      {"nothing there", {}, {}, "", {"out"}},
      {"a plain file there", [](const std::string& dir, const std::string&) { Plant(dir + "/out", "old"); }, {}, "",
       {"out"}},
      {"a link to a file outside",
       [&](const std::string& dir, const std::string& outside) {
         preciousOutside(dir, outside);
         fs::create_symlink(outside + "/precious", dir + "/out");
       },
       {}, "", {"out"}},
      {"a link to nothing yet outside",
       [](const std::string& dir, const std::string& outside) { fs::create_symlink(outside + "/made", dir + "/out"); },
       {}, "", {"out"}},
      {"a link to the folder outside",
       [](const std::string& dir, const std::string& outside) { fs::create_symlink(outside, dir + "/out"); }, {}, "",
       {"out"}},
      {"a second name of a file outside",
       [&](const std::string& dir, const std::string& outside) {
         preciousOutside(dir, outside);
         fs::create_hard_link(outside + "/precious", dir + "/out");
       },
       {}, "", {"out"}},
      {"a folder", [](const std::string& dir, const std::string&) { fs::create_directory(dir + "/out"); }, {},
       "it is a folder", {"out"}},
      {"a FIFO, which an open would wait on",
       [](const std::string& dir, const std::string&) { ASSERT_EQ(::mkfifo((dir + "/out").c_str(), 0666), 0); }, {},
       "it is a FIFO", {"out"}},
      {"the hidden name swapped for a link to a file outside", preciousOutside,
       [](const std::string& hidden, const std::string& dir, const std::string& outside) {
         fs::rename(hidden, dir + "/moved");
         fs::create_symlink(outside + "/precious", hidden);
       },
       "was replaced while it was written", {"moved"}, true},
      {"the hidden name swapped for a second name of a file outside", preciousOutside,
       [](const std::string& hidden, const std::string&, const std::string& outside) {
         fs::remove(hidden);
         fs::create_hard_link(outside + "/precious", hidden);
       },
       "was replaced while it was written", {}, true},
      {"the hidden file removed", {},
       [](const std::string& hidden, const std::string&, const std::string&) { fs::remove(hidden); },
       "was replaced while it was written", {}},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.Name);
    TempDir dir, outside;
    if (attack.Before) attack.Before(dir.Path(), outside.Path());
    const std::vector<std::string> outsideBefore = FolderNames(outside.Path());
    OutputFile file;
    std::string error;
    bool ok = file.Open(dir.File("out"), error);
    const std::string hidden = file.HiddenPath();
    if (ok) {
      EXPECT_EQ(hidden.rfind(dir.File(".out."), 0), 0u) << hidden;
      file.Write(kWritten.data(), kWritten.size() / 2);
      if (attack.During) attack.During(hidden, dir.Path(), outside.Path());
      file.Write(kWritten.data() + kWritten.size() / 2, kWritten.size() - kWritten.size() / 2);
      ok = file.Commit(error);
    }
    EXPECT_EQ(ok, !*attack.Says);
    EXPECT_NE(error.find(attack.Says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    if (ok) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.File("out"))));
      EXPECT_EQ(fs::hard_link_count(dir.File("out")), 1u);
      EXPECT_EQ(ReadFile(dir.File("out")), kWritten);
    }
    // The attacker's names stay as the attacker left them; none of this file's.
    EXPECT_EQ(Visible(dir.Path()), attack.Left);
    if (!hidden.empty()) {
      EXPECT_EQ(FileExists(hidden), attack.AttackerAtHidden);
    }
    EXPECT_EQ(FolderNames(outside.Path()), outsideBefore);
    if (FileExists(outside.File("precious"))) {
      EXPECT_EQ(ReadFile(outside.File("precious")), kPrecious);
    }
  }
}

// A racer swaps the hidden name for a link and back as fast as it can while the file is
// written and put in place. Whatever it catches, success means the file itself is under the
// name, and the file outside is never written.
// /dev/stdout and its like are links in the system's own folders: renaming a file over one would
// take it from every program on the machine, so those folders are refused before any work.
TEST(OutputFile, TheSystemsFoldersOfDevicesAreRefused) {
  for (const char* path : {"/dev/stdout", "/dev/null", "/proc/self/fd/1", "/sys/wx-owl.png"}) {
    SCOPED_TRACE(path);
    struct stat before {};
    const bool existed = ::lstat(path, &before) == 0;
    OutputFile file;
    std::string error;
    EXPECT_FALSE(file.Open(path, error));
    EXPECT_NE(error.find("holds devices, not files"), std::string::npos) << error;
    EXPECT_NE(CheckOutputPath(path).find("holds devices, not files"), std::string::npos);
    struct stat after {};
    if (existed) {
      EXPECT_EQ(::lstat(path, &after) == 0 ? after.st_mode : 0, before.st_mode);
    }
  }
}

TEST(OutputFile, ARacerAtTheHiddenNameNeverMakesALinkSucceed) {
  TempDir dir, outside;
  Plant(outside.File("precious"), kPrecious);
  int succeeded = 0, refused = 0;
  for (int round = 0; round < 200; ++round) {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir.File("out"), error)) << error;
    const std::string hidden = file.HiddenPath(), held = dir.File("held");
    std::atomic<bool> stop{false};
    std::thread racer([&] {
      while (!stop.load()) {
        if (::rename(hidden.c_str(), held.c_str()) != 0) continue;
        ::symlink(outside.File("precious").c_str(), hidden.c_str());
        std::this_thread::yield();
        ::unlink(hidden.c_str());
        ::rename(held.c_str(), hidden.c_str());
      }
    });
    file.Write(kWritten.data(), kWritten.size());
    const bool ok = file.Commit(error);
    stop.store(true);
    racer.join();
    if (ok) {
      ++succeeded;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.File("out"))));
      EXPECT_EQ(ReadFile(dir.File("out")), kWritten);
    } else {
      ++refused;  // replaced before or as it was put in place, or gone from under the rename
      EXPECT_FALSE(error.empty());
    }
    ASSERT_EQ(ReadFile(outside.File("precious")), kPrecious) << "round " << round;
    for (const std::string& name : FolderNames(dir.Path())) fs::remove(dir.File(name));
  }
  EXPECT_EQ(succeeded + refused, 200);
}

// A name taken with Name::Fresh: taken by making it, whatever stood there (even a link to
// nothing) makes the open fail as taken and is left alone; given up, both names go.
TEST(OutputFile, AFreshNameIsTakenByMakingItAndGivenUpWithTheFile) {
  TempDir dir, outside;
  fs::create_symlink(outside.File("made"), dir.File("linked"));
  OutputFile file;
  std::string error;
  EXPECT_FALSE(file.Open(dir.File("linked"), error, OutputFile::Name::Fresh));
  EXPECT_TRUE(file.Taken());
  EXPECT_TRUE(FolderNames(outside.Path()).empty());

  ASSERT_TRUE(file.Open(dir.File("new"), error, OutputFile::Name::Fresh)) << error;
  EXPECT_FALSE(file.Taken());
  EXPECT_EQ(ReadFile(dir.File("new")), "");  // the name is held from the start
  OutputFile second;
  EXPECT_FALSE(second.Open(dir.File("new"), error, OutputFile::Name::Fresh));
  EXPECT_TRUE(second.Taken());
  file.Abandon();
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"linked"});

  ASSERT_TRUE(file.Open(dir.File("new"), error, OutputFile::Name::Fresh)) << error;
  file.Write("abc", 3);
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadFile(dir.File("new")), "abc");
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"linked", "new"}));
}

// The end by signal: every output not yet put in place goes, with the name it took; one put
// in place stays, and the table's slots are free again afterwards.
TEST(OutputFile, UnfinishedOutputsAreRemovedAtOnceForAnEndBySignal) {
  TempDir dir;
  OutputFile done, replacing, fresh;
  std::string error;
  ASSERT_TRUE(done.Open(dir.File("done"), error));
  ASSERT_TRUE(done.Commit(error));
  ASSERT_TRUE(replacing.Open(dir.File("replacing"), error));
  ASSERT_TRUE(fresh.Open(dir.File("fresh"), error, OutputFile::Name::Fresh));
  replacing.Write("x", 1);
  EXPECT_EQ(FolderNames(dir.Path()).size(), 4u);
  RemoveUnfinishedOutputs();
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"done"});
  EXPECT_FALSE(replacing.Commit(error));
  fresh.Abandon();
  for (int i = 0; i < 100; ++i) {
    OutputFile again;
    ASSERT_TRUE(again.Open(dir.File("again"), error)) << error;
  }
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"done"});
}

// A writer in another process opens the file by the name it is given for the descriptor it
// inherits: it writes into this very file, whatever stands at the hidden name by then.
TEST(OutputFile, AChildWritesThisFileByItsDescriptorsName) {
  TempDir dir, outside;
  Plant(outside.File("precious"), kPrecious);
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(dir.File("video"), error));
  // As ffmpeg would: it holds the descriptor as number 9 and opens the name, truncating.
  const pid_t child = fork();
  if (child == 0) {
    ::dup2(file.Descriptor(), 9);
    const int fd = ::open(OutputFile::NameForChild(9).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    _exit(fd >= 0 && ::write(fd, "made by the child", 17) == 17 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadFile(dir.File("video")), "made by the child");

  ASSERT_TRUE(file.Open(dir.File("video"), error));
  fs::remove(file.HiddenPath());
  fs::create_symlink(outside.File("precious"), file.HiddenPath());
  const int fd = ::open(OutputFile::NameForChild(file.Descriptor()).c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
  EXPECT_FALSE(file.Commit(error));
  EXPECT_EQ(ReadFile(outside.File("precious")), kPrecious);
  EXPECT_EQ(ReadFile(dir.File("video")), "made by the child");
}

// A new output gets the mode any new file gets under the umask, and a header written over
// the start at the end lands there.
TEST(OutputFile, ModeFollowsTheUmaskAndWritesAtAnOffsetLandThere) {
  TempDir dir;
  for (const mode_t mask : {mode_t(022), mode_t(077)}) {
    const mode_t old = ::umask(mask);
    std::string error;
    OutputFile file;
    ASSERT_TRUE(file.Open(dir.File("f"), error));
    file.Write("....body", 8);
    file.WriteAt(0, "head", 4);
    EXPECT_EQ(file.Size(), 8u);
    ASSERT_TRUE(file.Commit(error)) << error;
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(ReadFile(dir.File("f")), "headbody");
  }
}

}  // namespace

}  // namespace wxowl
