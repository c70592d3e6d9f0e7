// Every file the programs write: made under a fresh hidden name in the folder of its final
// name (".NAME.XXXXXX", created exclusively, never through a link), written there, and put in
// place by one rename inside that folder, checked on both sides. A link at the final name is
// replaced, never followed; a link or a second file swapped in at the hidden name is found and
// the file is refused; a file that fails or is given up leaves nothing behind. Nothing outside
// the folder of the final name is written or removed.
//
// Reasons are one short line in words ("No space left on device", "it is a folder"), for the
// caller to put after the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wxowl {

class OutputFile {
 public:
  // What the final name may hold when the file is opened.
  enum class Name {
    Replace,  // nothing, a plain file or a link: it is replaced at Commit
    Fresh,    // nothing: the name is taken at Open by making it, empty and exclusively, and it
              // stands empty until Commit puts the file there (Taken() when it was not free)
  };

  OutputFile() = default;
  ~OutputFile();  // abandons a file not committed
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks the final name and its folder (a folder, a FIFO or a device at the name is refused
  // here, before any work) and makes the hidden file; false with a reason.
  bool Open(const std::string& path, std::string& error, Name name = Name::Replace);
  bool IsOpen() const { return descriptor_ >= 0; }
  // After a failed Open with Name::Fresh: whether something stood at the name.
  bool Taken() const { return taken_; }
  const std::string& Path() const { return path_; }
  // The hidden file's name, while it is open.
  const std::string& HiddenPath() const { return hiddenPath_; }

  // Appends bytes, gathered into large writes; false once a write has failed (Commit says why).
  bool Write(const void* data, size_t size);
  // Writes over what was written before, `offset` bytes from the start (a header completed at
  // the end); false once a write has failed.
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  uint64_t Size() const { return written_ + pending_.size(); }
  // The size of the file as it stands, whoever wrote it (a child through Descriptor()); 0 when
  // it is not open.
  uint64_t StoredSize() const;

  // For a writer in another process (ffmpeg): the open file's descriptor, to be handed to the
  // child, and the name by which the child opens this very file once it holds the descriptor
  // as `childDescriptor` ("/dev/fd/N"): whatever is done to the hidden name meanwhile, the child
  // writes into this file. The descriptor stays this object's; Commit and Abandon close it.
  int Descriptor() const { return descriptor_; }
  static std::string NameForChild(int childDescriptor);

  // Puts the whole file in place under its final name; false with a reason, and then nothing
  // of it is left under either name. The file is closed either way.
  bool Commit(std::string& error);
  // Gives the file up: removes the hidden name (and a name taken with Name::Fresh), each only
  // while it is still this file's.
  void Abandon();

 private:
  // Abandons what this object held and starts anew for `path`.
  void Restart(const std::string& path);
  bool Flush();
  void Close();
  void Forget();

  std::string path_, hiddenPath_;
  std::string hiddenName_, finalName_;  // within the folder
  int folder_ = -1, descriptor_ = -1;
  uint64_t device_ = 0, inode_ = 0;            // the hidden file
  bool fresh_ = false;
  uint64_t freshDevice_ = 0, freshInode_ = 0;  // the empty file that holds a Fresh name
  int slot_ = -1;  // its entry among the unfinished outputs
  bool taken_ = false;
  std::string pending_;  // bytes not yet written
  uint64_t written_ = 0;
  std::string failure_;  // why a write failed
};

// The whole of `size` bytes as the file `path`; false with a reason.
bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string& error);

// Empty when `path` can take a new file as an output; else the reason (its folder is missing
// or cannot be written, a folder, a FIFO or a device stands at the name, a plain file there
// may not be written).
std::string CheckOutputPath(const std::string& path);

// For an end by signal, from any thread: removes the hidden file (and the name taken) of
// every output not yet committed or abandoned. Takes no lock, allocates nothing, never waits.
void RemoveUnfinishedOutputs();

}  // namespace wxowl
