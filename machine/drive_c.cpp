#include "machine/drive_c.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace wxowl {

namespace {

int DosErrorFor(int err, bool writing) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return dos_error::PathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // A full directory refuses the entry; a full disk cuts the write short.
      return writing ? dos_error::DiskWriteError : dos_error::AccessDenied;
    case EROFS:
      return dos_error::WriteProtected;
    case EIO:
      return dos_error::GeneralFailure;
    default:
      return writing ? dos_error::GeneralFailure : dos_error::AccessDenied;
  }
}

}  // namespace

DriveSizes ClampDriveSizes(uint64_t total, uint64_t free) {
  constexpr uint64_t kMax = 0x7FFFFFFF;
  free = std::min(free, total);
  const uint64_t total32 = std::min(total, kMax);
  const uint64_t used32 = std::min(total - free, total32);
  return {int32_t(total32), int32_t(total32 - used32)};
}

DriveC::DriveC(std::optional<std::string> folder) : folder_(std::move(folder)) {}

DriveC::~DriveC() {
  if (folderHandle_ >= 0) ::close(folderHandle_);
}

std::string DriveC::RootName(std::string_view dosName) {
  if (dosName.size() < 4 || (dosName[0] != 'c' && dosName[0] != 'C') || dosName[1] != ':' ||
      dosName[2] != '\\')
    return {};
  const std::string_view base = dosName.substr(3);
  if (base == "." || base == ".." || base.find_first_of("/\\:") != std::string_view::npos ||
      base.find('\0') != std::string_view::npos)
    return {};
  return std::string(base);
}

int DriveC::OpenFolder() {
  if (folderHandle_ >= 0) return 0;
  if (!folder_) return dos_error::PathNotFound;
  folderHandle_ = ::open(folder_->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return folderHandle_ >= 0 ? 0 : DosErrorFor(errno, false);
}

std::optional<DriveC::FileSystemSizes> DriveC::ReadSizes() const {
  struct statvfs fs {};
  struct stat st {};
  if (!folder_ || ::statvfs(folder_->c_str(), &fs) != 0 || ::stat(folder_->c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode))
    return std::nullopt;
  return FileSystemSizes{uint64_t(fs.f_blocks) * fs.f_frsize, uint64_t(fs.f_bavail) * fs.f_frsize};
}

int32_t DriveC::TotalBytes() const {
  const auto sizes = ReadSizes();
  return sizes ? ClampDriveSizes(sizes->Total, sizes->Free).Total : -1;
}

int32_t DriveC::FreeBytes() const {
  const auto sizes = ReadSizes();
  return sizes ? ClampDriveSizes(sizes->Total, sizes->Free).Free : -1;
}

int DriveC::CheckPlainFile(const std::string& name) const {
  // DOS refuses a directory or a read-only file of that name, and a link (here) is refused
  // the same way.
  struct stat st {};
  if (::fstatat(folderHandle_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? dos_error::FileNotFound : DosErrorFor(errno, false);
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 ? 0 : dos_error::AccessDenied;
}

int DriveC::Create(std::string_view dosName, int& handle) {
  const std::string name = RootName(dosName);
  if (name.empty()) return dos_error::PathNotFound;
  if (int err = OpenFolder()) return err;
  // Whatever stands at the name may change at any moment, so the file is judged once it is
  // open, before anything in it is lost: opened without truncating, never following a link
  // and never waiting (a FIFO or a device would), it must be a writable plain file with no
  // other name, and still the file at this name. Only then is it emptied.
  const int fd = ::openat(folderHandle_, name.c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno == ELOOP ? dos_error::AccessDenied : DosErrorFor(errno, false);
  struct stat opened {}, named {};
  int err = 0;
  if (::fstat(fd, &opened) != 0 || ::fstatat(folderHandle_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    err = DosErrorFor(errno, false);
  else if (!S_ISREG(opened.st_mode) || (opened.st_mode & 0222) == 0 || opened.st_nlink != 1 ||
           opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
    err = dos_error::AccessDenied;
  else if (::ftruncate(fd, 0) != 0)
    err = DosErrorFor(errno, false);
  if (err) {
    ::close(fd);
    return err;
  }
  handle = fd;
  return 0;
}

int DriveC::Write(int handle, const uint8_t* bytes, int count) {
  while (count > 0) {
    const ssize_t n = ::write(handle, bytes, size_t(count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFor(errno, true);
    if (n == 0) return dos_error::DiskWriteError;
    bytes += n;
    count -= int(n);
  }
  return 0;
}

int DriveC::Close(int handle) {
  return ::close(handle) == 0 || errno == EINTR ? 0 : DosErrorFor(errno, true);
}

int DriveC::Delete(std::string_view dosName) {
  const std::string name = RootName(dosName);
  if (name.empty()) return dos_error::PathNotFound;
  if (int err = OpenFolder()) return err;
  if (int err = CheckPlainFile(name)) return err;
  if (::unlinkat(folderHandle_, name.c_str(), 0) == 0) return 0;
  return errno == ENOENT ? dos_error::FileNotFound : DosErrorFor(errno, false);
}

void DriveC::Abandon(int handle) { ::close(handle); }

}  // namespace wxowl
