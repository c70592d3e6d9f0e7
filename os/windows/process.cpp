// The standard streams of a Windows program. Started from a Command Prompt, wx-owl.exe (a
// program of the Windows subsystem, which opens no console of its own) writes to the console
// it was started from; with its streams redirected, to those. Started from Explorer it has
// neither: what it says then is gathered and shown in one message box as it ends, as an
// error when it ends with a status other than 0.
#include "os/process.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "os/ending_status.h"
#include "os/windows/text.h"

namespace wxowl {

namespace {

bool Usable(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// What the program says with no console to say it on: the pipe's far end, read on a thread
// of its own so that no write ever waits for the end.
HANDLE gReadEnd = nullptr, gReader = nullptr;
std::mutex gMutex;
std::string gSaid;
// As FinishStandardOutput gives it, on the thread that ends the process.
int gEndingStatus = 0;

DWORD WINAPI Gather(void*) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(gReadEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    std::lock_guard lock(gMutex);
    gSaid.append(buffer, got);
  }
  return 0;
}

void ShowWhatWasSaid() {
  // The writing ends closed (standard output is already, by FinishStandardOutput), the
  // reader finds the end of what was said.
  std::fflush(stderr);
  _close(1);
  _close(2);
  WaitForSingleObject(gReader, 2000);
  std::string said;
  {
    std::lock_guard lock(gMutex);
    said = gSaid;
  }
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  const UINT icon = gEndingStatus == 0 ? MB_ICONINFORMATION : MB_ICONERROR;
  if (!said.empty()) MessageBoxW(nullptr, Wide(said).c_str(), L"WX-OWL", MB_OK | icon | MB_SETFOREGROUND);
}

// Standard output and error both into one pipe. The streams of a program started without
// a console stand on no descriptor at all (-2, which freopen refuses): they are given the
// pipe's copies as descriptors 1 and 2.
void Gathered() {
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&gReadEnd, &writeEnd, nullptr, 0)) return;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_TEXT);
  if (fd < 0) return;
  const bool moved = _dup2(fd, 1) == 0 && _dup2(fd, 2) == 0;
  _close(fd);
  if (!moved) return;
  stdout->_file = 1;
  stderr->_file = 2;
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  gReader = CreateThread(nullptr, 0, &Gather, nullptr, 0, nullptr);
  if (gReader) std::atexit(&ShowWhatWasSaid);
}

}  // namespace

void NoteEndingStatus(int status) { gEndingStatus = status; }

void PrepareProcess() {
  if (Usable(STD_OUTPUT_HANDLE) && Usable(STD_ERROR_HANDLE)) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!Usable(STD_OUTPUT_HANDLE)) std::freopen("CONOUT$", "w", stdout);
    if (!Usable(STD_ERROR_HANDLE)) std::freopen("CONOUT$", "w", stderr);
    return;
  }
  Gathered();
}

}  // namespace wxowl
