/*
 * Makes, fills and removes plain files in one folder held open by descriptor, turning errno into
 * FileFault. Open must succeed before CreateOrEmpty and Remove, which look names up from that
 * handle, so moving the folder does not redirect them. CreateOrEmpty hands its caller a descriptor
 * to pass to Write and at last to Close or Drop. Sizes goes by the path and needs no open handle.
 */
#include "os/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace wxowl {

namespace {

FileFault FaultOf(int err) {
  switch (err) {
    case ENOENT:
      return FileFault::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return FileFault::BadPath;
    case ELOOP:  // O_NOFOLLOW met a link
      return FileFault::NotPlain;
    case EMFILE:
    case ENFILE:
      return FileFault::TooManyOpen;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileFault::NoRoom;
    case EROFS:
      return FileFault::ReadOnlyMedia;
    case EIO:
      return FileFault::DeviceFault;
    default:
      return FileFault::Other;
  }
}

// Looks at the mode bits, not at the caller's rights: a 0444 file is refused even to root, whom
// the system would let write.
bool WritablePlain(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0; }

}  // namespace

Folder::~Folder() {
  if (handle_ >= 0) ::close(handle_);
}

FileFault Folder::Open() {
  if (handle_ >= 0) return FileFault::None;
  handle_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return handle_ >= 0 ? FileFault::None : FaultOf(errno);
}

std::optional<FolderSizes> Folder::Sizes() const {
  struct statvfs fs {};
  struct stat st {};
  if (::statvfs(path_.c_str(), &fs) != 0 || ::stat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::nullopt;
  // Blocks count in units of f_frsize: 1000 of 4096 bytes give 4096000. Widening first keeps the
  // product from overflowing where the counts are 32 bits.
  return FolderSizes{uint64_t(fs.f_blocks) * fs.f_frsize, uint64_t(fs.f_bavail) * fs.f_frsize};
}

FileFault Folder::CreateOrEmpty(const std::string& name, int& handle) {
  // Opened without truncating, never following a link and never waiting; then it must be a
  // writable plain file with no other name, and still the file at this name. Only then is it
  // emptied.
  const int fd = ::openat(handle_, name.c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return FaultOf(errno);
  struct stat opened {}, named {};
  FileFault fault = FileFault::None;
  if (::fstat(fd, &opened) != 0 || ::fstatat(handle_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    fault = FaultOf(errno);
  else if (!WritablePlain(opened) || opened.st_nlink != 1 || opened.st_dev != named.st_dev ||
           opened.st_ino != named.st_ino)
    fault = FileFault::NotPlain;
  else if (::ftruncate(fd, 0) != 0)
    fault = FaultOf(errno);
  if (fault != FileFault::None) {
    ::close(fd);
    return fault;
  }
  // Set on success only; after a fault the caller's variable is untouched and there is nothing to
  // close.
  handle = fd;
  return FileFault::None;
}

FileFault Folder::Remove(const std::string& name) {
  struct stat st {};
  if (::fstatat(handle_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FaultOf(errno);
  // unlinkat asks for write permission on the folder, not the file, so without this check a
  // read-only file would go.
  if (!WritablePlain(st)) return FileFault::NotPlain;
  return ::unlinkat(handle_, name.c_str(), 0) == 0 ? FileFault::None : FaultOf(errno);
}

FileFault Folder::Write(int handle, const uint8_t* bytes, int count) {
  while (count > 0) {
    const ssize_t n = ::write(handle, bytes, size_t(count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FaultOf(errno);
    // Taken as a full disk, since trying again might loop forever.
    if (n == 0) return FileFault::NoRoom;
    bytes += n;
    count -= int(n);
  }
  return FileFault::None;
}

FileFault Folder::Close(int handle) {
  // Not repeated after EINTR: Linux has freed the descriptor by then, and its number may already
  // belong to a file another thread opened.
  return ::close(handle) == 0 || errno == EINTR ? FileFault::None : FaultOf(errno);
}

void Folder::Drop(int handle) { ::close(handle); }

}  // namespace wxowl
