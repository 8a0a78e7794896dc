#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++
#include <unistd.h>

#include "radix/platform/startup.hpp"

namespace radix::platform {
namespace {

constexpr int interrupted_status = 2;

extern "C" void end_on_interrupt(int /*signal*/) {
  ::_exit(interrupted_status);
}

}  // namespace

void prepare_process() noexcept {
  // A pipe whose reader has gone must fail the write with EPIPE, not end the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);

  // A SIGINT that was ignored when the process started stays ignored: background jobs and
  // nohup rely on it.
  struct sigaction interrupt {};
  ::sigaction(SIGINT, nullptr, &interrupt);
  if (interrupt.sa_handler != SIG_IGN) {
    interrupt = {};
    interrupt.sa_handler = end_on_interrupt;
    ::sigemptyset(&interrupt.sa_mask);
    ::sigaction(SIGINT, &interrupt, nullptr);
  }
}

}  // namespace radix::platform
