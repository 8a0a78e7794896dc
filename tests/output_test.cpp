// The count and error that print returns, over descriptors that take everything, part of the text
// or nothing.

#include "radix/platform/output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "radix/print/print.hpp"
#include "support/child_process.hpp"

namespace radix::print {
namespace {

using namespace std::chrono_literals;
using platform::output_stream;
using platform::write_result;
using test::pipe_pair;
using test::scratch_file;

const std::array octal_args{arg::native_int(438)};
// 438 is 6*64 + 6*8 + 6, hence 666 in octal. Each [1] moves back to the sole argument, which the
// running position has already passed. The text is 3 + 1 + 3 + 1 + 4 + 1 = 13 bytes.
constexpr std::string_view octal_format = "%d %[1]o %#[1]o\n";

std::error_code system_error(int code) {
  return {code, std::system_category()};
}

TEST(Print, WholeLineIsOneWriteWithItsCount) {
  pipe_pair pipe;
  const write_result result = print(output_stream{pipe.write_end()}, octal_format, octal_args);
  EXPECT_EQ(result, (write_result{.count = 13, .error = {}}));
  // Once no write end is open, reading to the end of the pipe can finish instead of waiting for
  // more.
  pipe.close_write_end();
  EXPECT_EQ(pipe.drain(), "438 666 0666\n");
}

TEST(Print, EmptyTextWritesNothing) {
  const scratch_file file;
  EXPECT_EQ(print(output_stream{file.fd()}, "", {}), write_result{});
  EXPECT_EQ(file.contents(), "");
}

TEST(Print, RefusedWriteReportsNothingTaken) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(print(output_stream{full}, octal_format, octal_args),
            (write_result{.count = 0, .error = system_error(ENOSPC)}));
  ::close(full);

  // -1 is never an open descriptor, so the system refuses the write with EBADF.
  EXPECT_EQ(print(output_stream{-1}, octal_format, octal_args),
            (write_result{.count = 0, .error = system_error(EBADF)}));
}

TEST(Print, PipeWithoutReaderReportsBrokenPipe) {
  struct sigaction ignore {};
  // By default SIGPIPE would end the test process before the write could return EPIPE.
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &saved), 0);

  pipe_pair pipe;
  pipe.close_read_end();
  EXPECT_EQ(print(output_stream{pipe.write_end()}, octal_format, octal_args),
            (write_result{.count = 0, .error = system_error(EPIPE)}));

  ::sigaction(SIGPIPE, &saved, nullptr);
}

/// A file that takes only the first few bytes of whatever is written to it.
class LimitedFile : public testing::Test {
 protected:
  // Falls inside the 13-byte line, so the write is cut short rather than refused outright.
  static constexpr rlim_t limit = 5;

  void SetUp() override {
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit_), 0);
    struct sigaction ignore {};
    // The default action of SIGXFSZ ends the process; with the signal ignored, a write at the
    // limit fails with EFBIG.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved_action_), 0);
    // Only the soft limit drops. Keeping the hard limit lets TearDown raise the soft one again
    // without privileges.
    const rlimit lowered{limit, saved_limit_.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }

  void TearDown() override {
    ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
    ::sigaction(SIGXFSZ, &saved_action_, nullptr);
  }

  scratch_file file_;
  rlimit saved_limit_{};
  struct sigaction saved_action_ {};
};

TEST_F(LimitedFile, ShortWriteReportsTheBytesTakenAndTheError) {
  // The system takes 5 bytes without an error; EFBIG comes from trying the remaining 8 at the
  // limit, which is why count and error are both set.
  EXPECT_EQ(print(output_stream{file_.fd()}, octal_format, octal_args),
            (write_result{.count = limit, .error = system_error(EFBIG)}));
  EXPECT_EQ(file_.contents(), "438 6");
}

TEST(Print, FullNonBlockingPipeWaitsInsteadOfLosingTheLine) {
  pipe_pair pipe;
  pipe.fill();
  // A non-blocking write to the full pipe returns EAGAIN at once rather than sleeping inside
  // write, so the wait shows up in poll.
  ASSERT_EQ(::fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK), 0);

  // The reader drains the pipe only once the writer has met EAGAIN and sits waiting in poll.
  const pid_t writer = ::gettid();
  // Set by the reader thread and checked here only after the join, so it needs no lock.
  bool writer_waited = false;
  std::string drained;
  std::thread reader{[&] {
    writer_waited = test::wait_until_in_call(writer, {SYS_poll, SYS_ppoll}, std::nullopt, 10s);
    drained = pipe.drain();
  }};
  const write_result result = print(output_stream{pipe.write_end()}, octal_format, octal_args);
  // Has to come before the join: a reader draining to the end of the pipe gets there only when the
  // write end is closed.
  pipe.close_write_end();
  reader.join();

  EXPECT_TRUE(writer_waited);
  EXPECT_EQ(result, (write_result{.count = 13, .error = {}}));
  // The bytes that filled the pipe come out first, so only the tail is compared.
  EXPECT_TRUE(drained.ends_with("438 666 0666\n"));
}

}  // namespace
}  // namespace radix::print
