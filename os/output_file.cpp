// What every system's output files do alike, over each system's OutputFile.
#include "os/output_file.h"

#include <utility>

namespace wxowl {

namespace {

// Bytes gathered before they are written; a larger write goes out as it comes.
constexpr size_t kGather = 1 << 16;

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this == &other) return *this;
  Abandon();
  path_ = std::move(other.path_);
  hiddenPath_ = std::move(other.hiddenPath_);
  hiddenName_ = std::move(other.hiddenName_);
  finalName_ = std::move(other.finalName_);
  folder_ = std::exchange(other.folder_, -1);
  descriptor_ = std::exchange(other.descriptor_, -1);
  device_ = other.device_;
  inode_ = other.inode_;
  fresh_ = std::exchange(other.fresh_, false);
  freshDevice_ = other.freshDevice_;
  freshInode_ = other.freshInode_;
  slot_ = std::exchange(other.slot_, -1);
  taken_ = other.taken_;
  pending_ = std::move(other.pending_);
  written_ = other.written_;
  failure_ = std::move(other.failure_);
  return *this;
}

void OutputFile::Restart(const std::string& path) {
  Abandon();
  taken_ = false;
  failure_.clear();
  pending_.clear();
  written_ = 0;
  path_ = path;
}

bool OutputFile::Write(const void* data, size_t size) {
  if (descriptor_ < 0 || !failure_.empty()) return false;
  if (pending_.size() + size > kGather && !Flush()) return false;
  if (pending_.empty() && size >= kGather) {
    pending_.assign(static_cast<const char*>(data), size);
    return Flush();
  }
  pending_.append(static_cast<const char*>(data), size);
  return true;
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string& error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  file.Write(data, size);
  return file.Commit(error);
}

}  // namespace wxowl
