#include "app/program.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace wxowl {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "wxowl-test-XXXXXX").string();
  path_ = mkdtemp(templ.data());
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; open them up before removing.
  for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator(); ++it)
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

TmpfsMount::TmpfsMount(const std::string& dir, const std::string& options) : dir_(dir), options_(options) {
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
    skip_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
}

TmpfsMount::~TmpfsMount() {
  if (skip_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
}

bool TmpfsMount::MakeReadOnly() {
  return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
}

const char* const kCreditRows[7] = {
    "Coded by Mr. Tinder [KeL]",
    "VGA logo by Bramblethorn 42 [KeL]",
    "",
    "The owl picture was originally scanned, but underwent heavy modification",
    "to get all that color logic to work... And if you don't like the small",
    "font below the picture, don't blame me, it's from YOUR rom! (in the",
    "$f000:$fa6e to $f000:$fa6e+128*8 region, a fun place i just discovered)",
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Field(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = json.find(key);
  if (at == std::string::npos) return "";
  size_t begin = at + key.size();
  if (json[begin] == '"') {
    const size_t end = json.find('"', begin + 1);
    return json.substr(begin + 1, end - begin - 1);
  }
  if (json[begin] == '[') return json.substr(begin, json.find(']', begin) - begin + 1);
  size_t end = begin;
  while (end < json.size() && json[end] != ',' && json[end] != '}') ++end;
  return json.substr(begin, end - begin);
}

std::string ScreenRow(const std::string& screen, const std::string& array, int row) {
  size_t at = screen.find("\"" + array + "\":[");
  at = screen.find('"', at + array.size() + 3);
  for (int r = 1; r < row; ++r) {
    at = screen.find('"', at + 1);  // end of this string
    while (screen[at - 1] == '\\') at = screen.find('"', at + 1);
    at = screen.find('"', at + 1);  // start of the next
  }
  size_t end = screen.find('"', at + 1);
  while (screen[end - 1] == '\\') end = screen.find('"', end + 1);
  std::string text = screen.substr(at + 1, end - at - 1);
  std::string unescaped;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    unescaped += text[i];
  }
  return unescaped;
}

int CountOp(const std::vector<TraceLine>& trace, const std::string& op) {
  int n = 0;
  for (const TraceLine& line : trace) n += line.Op == op;
  return n;
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

CaptureRun Capture(CaptureOptions options) {
  TempDir out;
  options.TracePath = out.File("trace.jsonl");
  options.ScreenPath = out.File("screen.json");
  CaptureRun run;
  run.Result = RunCapture(options, RunProgram);
  std::ifstream in(options.TracePath);
  std::string line;
  while (std::getline(in, line)) {
    TraceLine t;
    t.Op = Field(line, "op");
    t.T = std::stod(Field(line, "t"));
    t.Json = std::move(line);
    run.Trace.push_back(std::move(t));
  }
  run.Screen = ReadFile(options.ScreenPath);
  return run;
}

Pixels ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Pixels p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  p.Rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.Rgb.data(), 0, nullptr)) return {};
  p.Width = int(image.width);
  p.Height = int(image.height);
  return p;
}

}  // namespace wxowl
