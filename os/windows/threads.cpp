#include "os/threads.h"

#include <windows.h>
#include <timeapi.h>

namespace wxowl {

void NameThisThread(const char* name) {
  // SetThreadDescription came with Windows 10 version 1607: looked up, not linked.
  using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto describe =
      reinterpret_cast<Describe>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (!describe) return;
  wchar_t wide[64];
  if (MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, 64) > 0) describe(GetCurrentThread(), wide);
}

void AskPreciseTimers() {
  // The system timer ticks every 15.6 ms unless asked otherwise: a sleep to a deadline would end
  // up to a tick late. Asked once for the process, whose every thread it serves.
  static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)asked;
}

}  // namespace wxowl
