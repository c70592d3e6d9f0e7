#include "os/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "os/unfinished_outputs.h"

namespace wxowl {

namespace {

std::string Reason(int err) { return std::strerror(err); }

void Split(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

int OpenFolder(const std::string& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The system's own folders of devices and process files hold no outputs: a name such as
// /dev/stdout is a link there, which the rename would replace for every program on the machine.
std::string SystemFolder(int folder) {
  struct stat at {};
  if (::fstat(folder, &at) != 0) return Reason(errno);
  // /proc and /sys are file systems of their own; /dev may lie on the root's.
  for (const char* system : {"/dev", "/proc", "/sys"}) {
    struct stat st {};
    const bool whole = system[1] != 'd';
    if (::stat(system, &st) == 0 && st.st_dev == at.st_dev && (whole || st.st_ino == at.st_ino))
      return std::string("it is in ") + system + ", which holds devices, not files";
  }
  return {};
}

// Whether `name` in the folder is this very file, not followed if it is a link.
bool Names(int folder, const char* name, uint64_t device, uint64_t inode) {
  struct stat st {};
  return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && uint64_t(st.st_dev) == device &&
         uint64_t(st.st_ino) == inode;
}


// Empty when whatever stands at `name` may be replaced by a new file; else why not.
std::string CheckName(int folder, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "it is a folder";
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? "" : Reason(errno);
  if (S_ISLNK(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO";
  if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  // A file that may not be written is not replaced either.
  if (::faccessat(folder, name.c_str(), W_OK, 0) != 0) return Reason(errno);
  return {};
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

}  // namespace

void RemoveIfItNames(int folder, const char* name, uint64_t device, uint64_t inode) {
  if (Names(folder, name, device, inode)) ::unlinkat(folder, name, 0);
}

bool OutputFile::Open(const std::string& path, std::string& error, Name name) {
  Restart(path);
  std::string folder;
  Split(path, folder, finalName_);
  folder_ = OpenFolder(folder);
  if (folder_ < 0) {
    error = Reason(errno);
    return false;
  }
  if (std::string why = SystemFolder(folder_); !why.empty()) {
    error = std::move(why);
    Forget();
    return false;
  }
  if (name == Name::Fresh) {
    // Taken by making it: whatever stood there, even a link to nothing, makes this fail.
    const int fd = ::openat(folder_, finalName_.c_str(), kCreateFlags, 0666);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      taken_ = errno == EEXIST;
      error = taken_ ? "it exists already" : Reason(errno);
      if (fd >= 0) ::close(fd);
      Forget();
      return false;
    }
    ::close(fd);
    fresh_ = true;
    freshDevice_ = uint64_t(st.st_dev);
    freshInode_ = uint64_t(st.st_ino);
  } else if (std::string why = CheckName(folder_, finalName_); !why.empty()) {
    error = std::move(why);
    Forget();
    return false;
  }
  // Mode 0666, so that the file gets what any new file gets under the umask.
  // Built in place: GCC 12 at -O3 warns falsely (-Wrestrict) inside libstdc++ for "." + name.
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    hiddenName_ = HiddenName(finalName_);
    descriptor_ = ::openat(folder_, hiddenName_.c_str(), kCreateFlags, 0666);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  struct stat st {};
  if (descriptor_ < 0 || ::fstat(descriptor_, &st) != 0) {
    error = Reason(errno);
    if (descriptor_ < 0) hiddenName_.clear();
    Abandon();
    return false;
  }
  device_ = uint64_t(st.st_dev);
  inode_ = uint64_t(st.st_ino);
  hiddenPath_ = path.substr(0, path.size() - finalName_.size()) + hiddenName_;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
    error = "the new file " + hiddenPath_ + " is not a plain file of its own";
    Abandon();
    return false;
  }
  slot_ = NoteUnfinishedOutput(folder_, hiddenName_, device_, inode_, fresh_ ? finalName_ : "", freshDevice_, freshInode_);
  return true;
}

bool OutputFile::Flush() {
  const char* p = pending_.data();
  size_t left = pending_.size();
  while (left > 0 && failure_.empty()) {
    const ssize_t n = ::write(descriptor_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = Reason(n < 0 ? errno : ENOSPC);
      break;
    }
    p += n;
    left -= size_t(n);
    written_ += uint64_t(n);
  }
  pending_.clear();
  return failure_.empty();
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (descriptor_ < 0 || !Flush()) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(descriptor_, p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = Reason(n < 0 ? errno : ENOSPC);
      return false;
    }
    p += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  written_ = std::max(written_, offset);
  return true;
}

uint64_t OutputFile::StoredSize() const {
  struct stat st {};
  return descriptor_ >= 0 && ::fstat(descriptor_, &st) == 0 ? uint64_t(st.st_size) : 0;
}

std::string OutputFile::NameForChild(int childDescriptor) { return "/dev/fd/" + std::to_string(childDescriptor); }

bool OutputFile::Commit(std::string& error) {
  if (descriptor_ < 0) {
    error = "the file is not open";
    return false;
  }
  Flush();
  // A file system may report a failed write only when the file is closed.
  if (::close(descriptor_) != 0 && errno != EINTR && failure_.empty()) failure_ = Reason(errno);
  descriptor_ = -1;
  if (!failure_.empty()) {
    error = failure_;
    Abandon();
    return false;
  }
  // The rename takes whatever stands at the hidden name: it must still be this file.
  if (!Names(folder_, hiddenName_.c_str(), device_, inode_)) {
    error = "its hidden file " + hiddenPath_ + " was replaced while it was written";
    Abandon();
    return false;
  }
  if (::renameat(folder_, hiddenName_.c_str(), folder_, finalName_.c_str()) != 0) {
    error = Reason(errno);
    Abandon();
    return false;
  }
  // Something swapped in between the check and the rename went there instead.
  const bool placed = Names(folder_, finalName_.c_str(), device_, inode_);
  Forget();
  if (!placed) error = "its hidden file was replaced as it was put in place";
  return placed;
}

void OutputFile::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

void OutputFile::Abandon() {
  Close();
  if (folder_ >= 0) {
    if (!hiddenName_.empty()) RemoveIfItNames(folder_, hiddenName_.c_str(), device_, inode_);
    if (fresh_) RemoveIfItNames(folder_, finalName_.c_str(), freshDevice_, freshInode_);
  }
  Forget();
}

void OutputFile::Forget() {
  Close();
  ReleaseUnfinishedOutput(slot_);
  slot_ = -1;
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
  hiddenName_.clear();
  hiddenPath_.clear();
  fresh_ = false;
  pending_.clear();
}

std::string CheckOutputPath(const std::string& path) {
  std::string folder, name;
  Split(path, folder, name);
  const int fd = OpenFolder(folder);
  if (fd < 0) return Reason(errno);
  std::string why = SystemFolder(fd);
  if (why.empty()) why = CheckName(fd, name);
  if (why.empty() && ::faccessat(fd, ".", W_OK, 0) != 0) why = Reason(errno);
  ::close(fd);
  return why;
}

}  // namespace wxowl
