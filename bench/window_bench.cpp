// Figures of the real-time hosts, for the README: how punctual DelayMs is, how far a whole
// show's wall length strays from its virtual length, how many display frames a change of
// video memory takes to reach the window, and what the wx-owl process costs while it shows.
//
//   window_bench delay             400 waits of 25 ms on the program clock
//   window_bench show [N]          N whole shows on the program thread, no window (default 1)
//   window_bench latency           changes of a colour register until seen in a window ($DISPLAY)
//   window_bench run WX-OWL [ARG]  one whole show of that program in a window ($DISPLAY): the
//                                  binary, or a program and its argument (wine wx-owl.exe)
#include <SDL.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "hosts/capture/capture_host.h"
#include "display/colour.h"
#include "display/vga_timing.h"
#include "machine/program_thread.h"
#include "machine/real_time.h"
#include "hosts/window/canvas.h"
#include "hosts/window/event_wait.h"
#include "display/window_presenter.h"
#include "tests/x11_window_search.h"

// Last: Xlib's macros would clash with the program's names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace wxowl;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[size_t(q * double(v.size() - 1) + 0.5)];
}

int Delay() {
  RealTime time;
  std::vector<double> late;
  // Waits run back to back, as the show's frames do: each deadline is 25 ms after the last,
  // counted from the program clock's start.
  for (int i = 1; i <= 400; ++i) {
    time.Delay(25);
    late.push_back(time.NowMs() - 25.0 * i);
  }
  const double total = time.NowMs();
  std::printf("delay: 400 x 25 ms took %.1f ms (%.4f ms a wait); lateness median %.3f ms, 99th %.3f ms, max %.3f ms\n",
              total, total / 400, Quantile(late, 0.5), Quantile(late, 0.99), Quantile(late, 1.0));
  return 0;
}

// This process's processor time, all threads.
double OwnCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The bus time of the panel slides, which every run pays the same: a capture run's virtual
// length less its delays.
double BusMs() {
  char path[] = "/tmp/wxowl-bench-XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  CaptureOptions options;
  options.Seed = 1;
  options.Keys = {{12000, 13, 0}};
  options.NoDriveC = true;
  options.TracePath = path;
  const CaptureResult result = RunCapture(options, RunProgram);
  double delays = 0;
  std::ifstream trace(path);
  for (std::string line; std::getline(trace, line);)
    if (line.find("\"op\":\"DelayMs\"") != std::string::npos)
      delays += std::atof(line.c_str() + line.find("\"ms\":") + 5);
  std::remove(path);
  return result.VirtualMs - delays;
}

int Show(int runs) {
  const double busMs = BusMs();
  for (int run = 1; run <= runs; ++run) {
    auto video = std::make_unique<VgaAdapter>();
    double delays = 0;
    bool keyGiven = false;
    ProgramThread* self = nullptr;
    ProgramThread program(RunProgram, *video, "", std::nullopt, nullptr, [&](const ServiceEvent& event, const Machine&) {
      if (event.Op == EventOp::DelayMs) delays += double(event.Find("ms")->Int);
      // A key the moment the glow scene first looks for one: it shows one frame and moves on.
      if (event.Op == EventOp::KeyAvailable && !keyGiven) {
        keyGiven = true;
        self->PushKey(13);
      }
    });
    self = &program;
    const double cpuBefore = OwnCpuSeconds();
    const auto start = Clock::now();
    program.Start();
    const int status = program.Join();
    const double wall = Ms(Clock::now() - start);
    const double cpu = OwnCpuSeconds() - cpuBefore;
    const double virtualMs = delays + busMs;
    std::printf("show %d: status %d, wall %.1f ms, virtual %.1f ms, drift %+.1f ms (%+.3f%%), cpu %.2f%% of a core\n",
                run, status, wall, virtualMs, wall - virtualMs, 100 * (wall - virtualMs) / virtualMs,
                100 * cpu / (wall / 1000));
  }
  return 0;
}

int Latency() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "latency: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("WX-OWL latency", 0, 0, 640, 480, 0);
  std::string why;
  std::unique_ptr<WindowCanvas> canvas = window ? OpenCanvas(window, false, why) : nullptr;
  if (!canvas) return 1;
  // The canvas lets go of its X resources before the window goes.
  struct Closing {
    SDL_Window* Window;
    ~Closing() {
      SDL_DestroyWindow(Window);
      SDL_Quit();
    }
  } closing{window};
  WindowPresenter presenter(std::move(canvas), kVgaFrameHz);
  SDL_SysWMinfo x11;
  SDL_VERSION(&x11.version);
  if (!SDL_GetWindowWMInfo(window, &x11) || x11.subsystem != SDL_SYSWM_X11) return 1;
  auto video = std::make_unique<VgaAdapter>();
  video->SetVideoMode(VideoHardware::GraphicsMode);
  // The adapter's wake, as the window front-end has it: a flag and the end of the wait.
  EventWait wait(window);
  std::atomic<bool> woken{false};
  video->SetWake([&] {
    woken.store(true);
    wait.Wake();
  });

  // Colour register 0 (the top-left pixel) takes a new colour at random moments.
  constexpr int kChanges = 300;
  std::vector<Clock::time_point> changedAt(kChanges);
  std::atomic<int> changes{0};
  std::thread writer([&] {
    std::mt19937 random(1);
    for (int k = 0; k < kChanges; ++k) {
      std::this_thread::sleep_for(std::chrono::microseconds(20000 + random() % 40000));
      changedAt[size_t(k)] = Clock::now();
      video->SetDacEntry(0, {uint8_t(k % 64), uint8_t(k / 64), 63});
      changes.store(k + 1);
      // As the program thread does before it sleeps.
      video->Settle();
    }
  });
  std::vector<double> frames;
  const double periodMs = 1000 / kVgaFrameHz;
  int seen = -1;
  while (seen < kChanges - 1) {
    wait.Wait(presenter.Deadline(), [](const SDL_Event&) {});
    if (woken.exchange(false)) presenter.Changed();
    if (Clock::now() < presenter.Deadline() || !presenter.Frame(*video)) continue;
    const auto shown = Clock::now();
    // The top-left dot as the X server has it, asked on the window's own connection, so
    // after the frame's pictures.
    XImage* image = XGetImage(x11.info.x11.display, x11.info.x11.window, 0, 0, 1, 1, AllPlanes, ZPixmap);
    if (!image) continue;
    const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    for (int k = seen + 1; k < changes.load(); ++k)
      if (pixel == PackedColour({uint8_t(k % 64), uint8_t(k / 64), 63})) {
        frames.push_back(Ms(shown - changedAt[size_t(k)]) / periodMs);
        seen = k;
      }
  }
  writer.join();
  video->SetWake({});
  std::printf("latency: %zu changes, change to window median %.2f frames, 99th %.2f, max %.2f (a frame is %.2f ms)\n",
              frames.size(), Quantile(frames, 0.5), Quantile(frames, 0.99), Quantile(frames, 1.0), periodMs);
  return 0;
}

// The processor time of one thread of another process, as its scheduler counts it (to the
// nanosecond, where the clock ticks of /proc/PID/stat count hundredths).
double RunSeconds(const std::filesystem::path& task) {
  std::ifstream in(task / "schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e9;
}

// The processor time of all of a process's threads living now.
double ProcessSeconds(pid_t pid) {
  std::error_code ec;
  double seconds = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
    seconds += RunSeconds(entry.path());
  return seconds;
}

// A thread of another process: its role (the main thread, the program thread, the speaker's
// thread that opens and closes the sound card, SDL's sound thread, or another) and the last
// figure of its CPU seconds seen.
struct ThreadSeen {
  std::string Role;
  double Seconds = 0;
};

// Every thread living now, by thread id, over what was seen before: a thread that has ended
// keeps its last figure.
void ThreadCpu(pid_t pid, std::map<pid_t, ThreadSeen>& seen) {
  std::error_code ec;
  const std::string task = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(task, ec)) {
    const pid_t tid = std::atoi(entry.path().filename().c_str());
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    const std::string role = tid == pid                              ? "main"
                             : name == "program" || name == "speaker" ? name
                             : name.rfind("SDLAudio", 0) == 0          ? "sound"
                                                                        : "other";
    const double s = RunSeconds(entry.path());
    if (s > 0) seen[tid] = {role, s};
  }
}

// Whether the process still runs a thread of this name.
bool HasThread(pid_t pid, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream comm(entry.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

pid_t Spawn(std::vector<std::string> args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void Key() {
  const pid_t pid = Spawn({"xdotool", "key", "space"});
  waitpid(pid, nullptr, 0);
}

// Any dot of the window lit: the show's first upload of colour registers has been presented.
// Read from the screen where the window lies, since a Wine window's own contents read black.
bool Lit(Display* x, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(x, w, &a) || a.map_state != IsViewable) return false;
  int left = 0, top = 0;
  Window child = 0;
  XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  XImage* image = XGetImage(x, DefaultRootWindow(x), left, top, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int y = 0; y < a.height && !lit; y += 4)
    for (int x0 = 0; x0 < a.width && !lit; x0 += 4) lit = (XGetPixel(image, x0, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return lit;
}

// The X server's process: $XSERVER_PID where the caller knows it (an Xvfb started with
// -displayfd writes no lock file), else from the lock file of the display in $DISPLAY (Xvfb
// and Xorg write their pid there), or 0.
pid_t ServerPid() {
  if (const char* known = std::getenv("XSERVER_PID")) return pid_t(std::atol(known));
  const char* display = std::getenv("DISPLAY");
  if (!display || display[0] != ':') return 0;
  std::ifstream lock("/tmp/.X" + std::to_string(std::atoi(display + 1)) + "-lock");
  long pid = 0;
  lock >> pid;
  return pid_t(pid);
}

std::string Title(Display* x, Window w) {
  char* name = nullptr;
  if (!XFetchName(x, w, &name) || !name) return "";
  std::string title = name;
  XFree(name);
  return title;
}

int RunBinary(const std::vector<std::string>& command) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    std::fprintf(stderr, "run: no X display\n");
    return 1;
  }
  const pid_t server = ServerPid();
  const double serverBefore = server ? ProcessSeconds(server) : 0;
  // SDL's dummy sound driver unless another is asked for (SDL_AUDIODRIVER=alsa where there is
  // no sound card: a start without a sound device).
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("WXOWL_FRONTEND", "window", 1);
  setenv("WXOWL_DRIVE_C", "/tmp", 1);
  const auto start = Clock::now();
  const pid_t pid = Spawn(command);
  Window w = 0;
  double firstMs = -1, firstCpu = 0;
  while (firstMs < 0 && Ms(Clock::now() - start) < 30000) {
    if (!w) w = FindWindowByTitle(x, DefaultRootWindow(x), "WX-OWL");
    if (w && Lit(x, w)) {
      firstMs = Ms(Clock::now() - start);
      firstCpu = ProcessSeconds(pid);
    }
    std::this_thread::sleep_for(1ms);
  }
  // A key during the glow, once the title asks for one, 1.5 s into it (a program that starts
  // late, as Wine's first in a new prefix does, has its static stretch late too). The show has
  // ended when its program thread has: the figures are taken then, before the key that puts
  // the window away.
  const auto asking = [&] { return w && Title(x, w).rfind("WX-OWL - press a key", 0) == 0; };
  for (int i = 0; i < 400 && !asking(); ++i) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(1500ms);
  Key();
  XCloseDisplay(x);
  std::map<pid_t, ThreadSeen> threadCpu;
  while (HasThread(pid, "program")) {
    ThreadCpu(pid, threadCpu);
    std::this_thread::sleep_for(5ms);
  }
  const double wall = Ms(Clock::now() - start) / 1000;
  double cpu = 0;
  std::map<std::string, double> byRole;
  for (const auto& [tid, thread] : threadCpu) {
    cpu += thread.Seconds;
    byRole[thread.Role] += thread.Seconds;
  }
  const double serverCpu = server ? ProcessSeconds(server) - serverBefore : 0;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    Key();
    std::this_thread::sleep_for(100ms);
  }
  std::printf(
      "run: status %d, show %.2f s, cpu %.3f s (%.2f%% of a core), max rss %.1f MB | first frame after %.0f ms, "
      "cpu %.3f s | steady cpu %.2f%%\n",
      WEXITSTATUS(status), wall, cpu, 100 * cpu / wall, double(usage.ru_maxrss) / 1024, firstMs, firstCpu,
      100 * (cpu - firstCpu) / (wall - firstMs / 1000));
  std::printf("  by thread:");
  for (const auto& [role, seconds] : byRole) std::printf(" %s %.2f%%", role.c_str(), 100 * seconds / wall);
  std::printf("\n");
  if (server)
    std::printf("  X server: cpu %.3f s (%.2f%% of a core) | with the process: %.2f%% of a core\n", serverCpu,
                100 * serverCpu / wall, 100 * (cpu + serverCpu) / wall);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "delay") return Delay();
  if (what == "show") return Show(argc > 2 ? std::atoi(argv[2]) : 1);
  if (what == "latency") return Latency();
  if (what == "run" && argc > 2) return RunBinary(std::vector<std::string>(argv + 2, argv + argc));
  std::fprintf(stderr, "usage: window_bench delay | show [N] | latency | run WX-OWL [ARG]\n");
  return 2;
}
