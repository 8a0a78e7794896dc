// Runs the built program as a child process, in every setup of its standard output, command line,
// environment and signals that a user can hand it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"
#include "support/program_run.hpp"

namespace radix::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view program_path = RADIX_PROGRAM_PATH;

/// A run of the built program, started directly.
class ProgramRun : public ProgramRunTest {
 protected:
  ProgramRun() { program_command_ = {std::string{program_path}}; }
};

TEST_F(ProgramRun, FileReceivesExactlyTheTwoLines) {
  expect_clean_exit(setup_with());
  EXPECT_EQ(output_.contents(), expected_output());
}

TEST_F(ProgramRun, CommandLineIsIgnored) {
  // Past one argument's limit of 128 KiB, a megabyte of command line takes several.
  std::vector<std::string> megabyte(16, std::string((std::size_t{64} << 10U) - 1, 'x'));
  const std::vector<std::vector<std::string>> command_lines{
      {"--help"},
      {"-h", "--version", "-", "--", "%d", "%[1]x", "%n%s"},
      {"", "\xff\xfe", "arg with spaces\nand a line feed"},
      megabyte,
  };
  expect_command_lines_ignored(command_lines);
}

TEST_F(ProgramRun, EnvironmentIsIgnored) {
  const std::vector<std::vector<std::string>> environments{
      {},
      {"LANG=tr_TR.UTF-8", "LC_ALL=de_DE.UTF-8", "LC_NUMERIC=fr_FR", "POSIXLY_CORRECT=1"},
      {"no equals sign", "=", "=leading", "TERM=", "COLUMNS=-1", "\xff\xfe=\x80"},
      {"HUGE=" + std::string(std::size_t{100} << 10U, 'v'), "TMPDIR=/nonexistent",
       "HOME=/nonexistent"},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(testing::Message() << environment.size() << " variables");
    output_.clear();
    child_setup setup = setup_with();
    setup.environment = environment;
    expect_clean_exit(setup);
    EXPECT_EQ(output_.contents(), expected_output());
  }
}

TEST_F(ProgramRun, ClosedStandardOutputIsSilent) {
  child_setup setup = setup_with();
  setup.standard_output = -1;
  expect_clean_exit(setup);
}

TEST_F(ProgramRun, PipeWithoutReaderIsSilent) {
  pipe_pair pipe;
  pipe.close_read_end();
  child_setup setup = setup_with();
  setup.standard_output = pipe.write_end();
  expect_clean_exit(setup);  // SIGPIPE starts at its default, which would kill the program
}

TEST_F(ProgramRun, FullDiskIsSilent) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0) << "/dev/full is missing";
  child_setup setup = setup_with();
  setup.standard_output = full;
  expect_clean_exit(setup);
  ::close(full);
}

TEST_F(ProgramRun, FileSizeLimitKeepsTheFirstBytes) {
  expect_file_size_limit_keeps_first_bytes();
}

TEST_F(ProgramRun, PipeReceivesBothLines) {
  expect_pipe_receives_both_lines();
}

/// The program blocked in its first write, into a pipe that a test filled beforehand.
class BlockedProgram : public ProgramRun {
 protected:
  pid_t start_blocked(bool ignore_sigint) {
    pipe_.fill();
    child_setup setup = setup_with();
    setup.standard_output = pipe_.write_end();
    setup.ignore_sigint = ignore_sigint;
    const pid_t child = start_child(setup);
    pipe_.close_write_end();
    if (!wait_until_blocked_in_write(child, STDOUT_FILENO, 10s)) {
      ::kill(child, SIGKILL);
      static_cast<void>(wait_for_child(child));
      ADD_FAILURE() << "the program never blocked writing to its standard output";
      return -1;
    }
    return child;
  }

  pipe_pair pipe_;
};

TEST_F(BlockedProgram, InterruptEndsTheRunWithStatus2) {
  const pid_t child = start_blocked(false);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGINT), 0);
  EXPECT_EQ(wait_for_child(child), exited(2));
  EXPECT_EQ(error_.contents(), "");
}

TEST_F(BlockedProgram, InterruptIgnoredAtStartStaysIgnored) {
  const pid_t child = start_blocked(true);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGINT), 0);  // an ignored signal is discarded as it is sent
  const std::string drained = pipe_.drain();
  EXPECT_EQ(wait_for_child(child), exited(0));
  EXPECT_TRUE(drained.ends_with(expected_output())) << "the lines were lost";
  EXPECT_EQ(error_.contents(), "");
}

/// The program under strace, which makes one of its write calls fail or fall short.
class FaultInjection : public ProgramRun {
 protected:
  void SetUp() override {
    strace_ = find_program("strace");
    if (!strace_) GTEST_SKIP() << "strace is not installed";
  }

  [[nodiscard]] child_setup traced(const std::string& injection) const {
    child_setup setup = setup_with();
    setup.command.insert(setup.command.begin(),
                         {*strace_, "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                          "inject=write:" + injection + ":when=1"});
    return setup;
  }

  std::optional<std::string> strace_;
};

TEST_F(FaultInjection, InterruptedWriteIsRetried) {
  expect_clean_exit(traced("error=EINTR"));
  EXPECT_EQ(output_.contents(), expected_output());
}

TEST_F(FaultInjection, ShortWriteGoesOnWithTheRest) {
  // strace reports 5 bytes taken without writing them: what follows must start at byte 5.
  expect_clean_exit(traced("retval=5"));
  EXPECT_EQ(output_.contents(), expected_output().substr(5));
}

TEST_F(FaultInjection, FailedFirstLineStillLetsTheSecondThrough) {
  expect_clean_exit(traced("error=EIO"));
  EXPECT_EQ(output_.contents(), expected_output().substr(first_line_size));
}

}  // namespace
}  // namespace radix::test
