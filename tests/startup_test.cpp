// Process start-up's promises about how a run ends, tested in child processes.

#include "radix/platform/startup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>

namespace radix::platform {
namespace {

using testing::HasSubstr;
using testing::Not;

void throw_bad_alloc() {
  throw std::bad_alloc();
}
void throw_runtime_error() {
  // The line feed inside the message is deliberate: the report must show it as a space to stay on
  // one line.
  throw std::runtime_error("disk\non fire");
}
void throw_int() {
  // An int has no what() to quote, so this run must end with the generic message.
  throw 42;
}
void return_after_registering_an_exit_handler() {
  const int registered = std::atexit([] {
    constexpr std::string_view message = "exit handler ran\n";
    // Calls write(2) directly, so the message would appear at once and not depend on a stream
    // being flushed.
    static_cast<void>(::write(STDERR_FILENO, message.data(), message.size()));
  });
  ASSERT_EQ(registered, 0);
}

TEST(RunProcessDeathTest, EndsWithStatus0OnceTheProgramReturns) {
  // EXPECT_EXIT runs the call in a child, so ending the process spares the test runner. The absent
  // message shows that exit handlers are skipped.
  EXPECT_EXIT(run_process(return_after_registering_an_exit_handler), testing::ExitedWithCode(0),
              Not(HasSubstr("exit handler ran")));
}

TEST(RunProcessDeathTest, FailureIsOneLineOnStandardErrorAndStatus2) {
  EXPECT_EXIT(run_process(throw_bad_alloc), testing::ExitedWithCode(2),
              HasSubstr("radix: out of memory\n"));
  // A line feed inside the reason must not split the report.
  EXPECT_EXIT(run_process(throw_runtime_error), testing::ExitedWithCode(2),
              HasSubstr("radix: disk on fire\n"));
  EXPECT_EXIT(run_process(throw_int), testing::ExitedWithCode(2),
              HasSubstr("radix: unexpected failure\n"));
}

}  // namespace
}  // namespace radix::platform
