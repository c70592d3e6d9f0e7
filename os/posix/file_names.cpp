/*
 * Resolves a path to an absolute name free of links, and adds the device and inode of what stands
 * there. Parts still to walk wait in a queue; each moves to the resolved list, and a link's target
 * goes back to the front of the queue. Parts that do not exist are kept as written, so a file yet
 * to be made gets a name too.
 */
#include "os/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <string_view>
#include <vector>

namespace wxowl {

namespace {

// As the system gives up on a path (SYMLOOP_MAX on Linux).
constexpr int kMostLinks = 40;

// Empty parts are dropped: "/a//b/" puts a, then b, ahead of what is left.
void PushFront(std::deque<std::string>& parts, std::string_view path) {
  std::vector<std::string> split;
  for (size_t at = 0; at <= path.size();) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) split.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  parts.insert(parts.begin(), split.begin(), split.end());
}

std::string Joined(const std::vector<std::string>& done) {
  std::string name;
  for (const std::string& part : done) name += "/" + part;
  return name.empty() ? "/" : name;
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

ResolvedName ResolveName(const std::string& path) {
  std::deque<std::string> left;
  PushFront(left, path);
  std::vector<std::string> done;  // the resolved folders so far, below the root
  if (path.empty() || path[0] != '/') PushFront(left, CurrentFolder());
  int links = 0;
  while (!left.empty()) {
    std::string part = std::move(left.front());
    left.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      // Links before this part are already resolved, so ".." leaves the link's target, not the
      // folder holding the link. At the root it does nothing.
      if (!done.empty()) done.pop_back();
      continue;
    }
    done.push_back(std::move(part));
    struct stat st {};
    if (links >= kMostLinks || ::lstat(Joined(done).c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    // One byte more than the stated length, so a completely filled buffer shows that the target
    // may have been cut.
    std::string target(size_t(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
    const ssize_t n = ::readlink(Joined(done).c_str(), target.data(), target.size());
    if (n < 0 || size_t(n) >= target.size()) continue;
    target.resize(size_t(n));
    ++links;
    done.pop_back();
    // A relative target goes on from the folder that held the link.
    if (!target.empty() && target[0] == '/') done.clear();
    PushFront(left, target);
  }
  ResolvedName resolved;
  resolved.Name = Joined(done);
  struct stat st {};
  if (::lstat(resolved.Name.c_str(), &st) == 0) {
    resolved.Exists = true;
    resolved.Device = uint64_t(st.st_dev);
    resolved.Inode = uint64_t(st.st_ino);
  }
  return resolved;
}

}  // namespace wxowl
