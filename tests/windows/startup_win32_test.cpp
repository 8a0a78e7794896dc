// Windows start-up's promises about how a crashed run ends, tested in child processes.

#include <gtest/gtest.h>
#include <windows.h>

#include "radix/platform/startup.hpp"

namespace radix::platform {
namespace {

void crash() {
  ::RaiseException(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), EXCEPTION_NONCONTINUABLE, 0,
                   nullptr);
}

TEST(RunProcessDeathTest, CrashEndsTheRunWithoutADialogOrAMessage) {
  // Windows would otherwise hold the process in a crash dialog, and wine in its debugger, whose
  // report the test entry watches for.
  EXPECT_EXIT(run_process(crash),
              testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)), "^$");
}

}  // namespace
}  // namespace radix::platform
