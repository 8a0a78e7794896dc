#pragma once

// What a run of the built program must show, and a fixture that runs it with its standard output
// and standard error caught in files.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.hpp"

namespace radix::test {

/// The program's whole output, byte for byte: two lines, line feeds only.
inline constexpr std::array<unsigned char, 34> expected_bytes{
    0x34, 0x33, 0x38, 0x20, 0x36, 0x36, 0x36, 0x20, 0x30, 0x36, 0x36, 0x36, 0x0A,  // line 1
    0x32, 0x37, 0x34, 0x38, 0x20, 0x61, 0x62, 0x63, 0x20, 0x30, 0x78, 0x61, 0x62,
    0x63, 0x20, 0x30, 0x58, 0x41, 0x42, 0x43, 0x0A,  // line 2
};
inline constexpr std::size_t first_line_size = 13;

/// The first `size` bytes of the program's output.
inline std::string expected_output(std::size_t size = expected_bytes.size()) {
  return {expected_bytes.begin(), expected_bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

constexpr child_exit exited(int status) {
  return {.status = status, .signal = 0};
}

/// A run of the program, with standard output and standard error caught in files. A derived
/// fixture says how the program is started, in `program_command_`.
class ProgramRunTest : public testing::Test {
 protected:
  /// The program's command with `arguments` after it, writing to the fixture's files.
  [[nodiscard]] child_setup setup_with(std::vector<std::string> arguments = {}) const {
    child_setup setup;
    setup.command = program_command_;
    for (std::string& argument : arguments) setup.command.push_back(std::move(argument));
    setup.standard_output = output_.fd();
    setup.standard_error = error_.fd();
    return setup;
  }

  [[nodiscard]] static child_exit run(const child_setup& setup) {
    return wait_for_child(start_child(setup));
  }

  /// What every run but an interrupted one must show: the exit status 0 and a silent stderr.
  void expect_clean_exit(const child_setup& setup) const {
    EXPECT_EQ(run(setup), exited(0));
    EXPECT_EQ(error_.contents(), "");
  }

  /// Runs the program once with each command line: each run must write the two lines, exactly.
  void expect_command_lines_ignored(const std::vector<std::vector<std::string>>& command_lines) {
    for (const auto& arguments : command_lines) {
      SCOPED_TRACE(testing::Message() << arguments.size() << " arguments, first \""
                                      << arguments.front().substr(0, 20) << '"');
      output_.clear();
      expect_clean_exit(setup_with(arguments));
      EXPECT_EQ(output_.contents(), expected_output());
    }
  }

  /// Runs the program into a pipe: the reader gets both lines whole.
  void expect_pipe_receives_both_lines() const {
    pipe_pair pipe;
    child_setup setup = setup_with();
    setup.standard_output = pipe.write_end();
    const pid_t child = start_child(setup);
    pipe.close_write_end();
    EXPECT_EQ(pipe.drain(), expected_output());
    EXPECT_EQ(wait_for_child(child), exited(0));
    EXPECT_EQ(error_.contents(), "");
  }

  /// Runs the program into a file that may grow only to line 1 and the first 8 bytes of line 2:
  /// the file keeps exactly those, and the refused rest changes nothing else.
  void expect_file_size_limit_keeps_first_bytes() const {
    constexpr std::size_t limit = first_line_size + 8;
    child_setup setup = setup_with();
    setup.file_size_limit = limit;
    expect_clean_exit(setup);
    EXPECT_EQ(output_.contents(), expected_output(limit));
  }

  std::vector<std::string> program_command_;
  scratch_file output_;
  scratch_file error_;
};

}  // namespace radix::test
