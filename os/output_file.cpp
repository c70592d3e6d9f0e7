// What every system's output files do alike, over each system's OutputFile.
#include "os/output_file.h"

namespace wxowl {

bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string& error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  file.Write(data, size);
  return file.Commit(error);
}

}  // namespace wxowl
