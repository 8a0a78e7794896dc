#include <windows.h>

#include <cstdint>
#include <limits>

#include "radix/platform/output.hpp"
#include "radix/platform/startup.hpp"

static_assert(std::numeric_limits<std::intptr_t>::digits + 1 == 32,
              "the Windows target is 32-bit x86, whose native integer is 32 bits wide");

/// Read by the mingw-w64 C runtime before main: 0 leaves wildcards in the command line alone.
extern "C" {
int _dowildcard = 0;  // NOLINT(readability-identifier-naming): the runtime names it
}

namespace radix::platform {
namespace {

constexpr UINT interrupted_status = 2;

/// Ends the process at once on Ctrl+C and Ctrl+Break; other console events go on to the next
/// handler.
BOOL WINAPI end_on_interrupt(DWORD event) noexcept {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ::TerminateProcess(::GetCurrentProcess(), interrupted_status);
  return TRUE;
}

/// Ends a crashed process with the exception's code as its status, with no dialog box and no
/// debugger.
LONG WINAPI end_on_crash(EXCEPTION_POINTERS* /*exception*/) noexcept {
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void prepare_process() noexcept {
  // A crash or a missing drive ends the process instead of waiting on a dialog box. The filter
  // also keeps away the debugger that wine starts on a crash whatever the error mode says.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  ::SetUnhandledExceptionFilter(end_on_crash);
  ::SetConsoleCtrlHandler(end_on_interrupt, TRUE);

  // The standard handles are taken over now, and whether each is a console is settled once.
  static_cast<void>(standard_output());
  static_cast<void>(standard_error());
}

}  // namespace radix::platform
