// Runs the Windows program under wine as a child process, in every setup of its standard output,
// command line and console events that means something there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX, not C++
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"
#include "support/program_run.hpp"

namespace radix::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view program_path = RADIX_PROGRAM_PATH;
constexpr std::string_view launcher_path = RADIX_LAUNCHER_PATH;

/// The number of write(2) in a 32-bit process, which is what wine runs radix.exe in.
constexpr long i386_write_call = 4;

/// The Windows spelling of a host path: wine maps the whole host file system to drive Z:.
std::string windows_path(std::string_view path) {
  return "Z:" + std::string{path};
}

/// The text that a terminal shows, less the escape sequences and carriage returns of its drawing;
/// a cursor moved forward over blank cells shows as spaces.
std::string screen_text(const std::string& drawn) {
  static const std::regex control_sequence{"\x1b\\[([0-?]*)[ -/]*([@-~])|\r"};
  std::string text;
  auto rest = drawn.cbegin();
  for (std::sregex_iterator at{drawn.begin(), drawn.end(), control_sequence}, end; at != end;
       ++at) {
    const std::smatch& sequence = *at;
    text.append(rest, sequence[0].first);
    rest = sequence[0].second;
    if (sequence[2] == "C") {
      const std::string count = sequence[1];
      text.append(count.empty() ? 1 : std::stoul(count), ' ');
    }
  }
  text.append(rest, drawn.cend());
  return text;
}

/// This process's environment with `additions` in place of the variables of the same names.
std::vector<std::string> environment_with(const std::vector<std::string>& additions) {
  const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment = additions;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = name_of(*entry);
    const bool replaced = std::any_of(additions.begin(), additions.end(),
                                      [&](const auto& added) { return name_of(added) == name; });
    if (!replaced) environment.emplace_back(*entry);
  }
  return environment;
}

/// A run of radix.exe under wine.
class WineRun : public ProgramRunTest {
 protected:
  void SetUp() override {
    const std::optional<std::string> wine = find_program("wine");
    ASSERT_TRUE(wine) << "wine is not installed";
    wine_ = *wine;
    program_command_ = {wine_, std::string{program_path}};
  }

  std::string wine_;
};

TEST_F(WineRun, FileReceivesExactlyTheTwoLines) {
  expect_clean_exit(setup_with());
  EXPECT_EQ(output_.contents(), expected_output());
}

TEST_F(WineRun, CommandLineIsIgnored) {
  // Close to the 32767 characters that a Windows command line can hold.
  const std::vector<std::string> long_line(7, std::string(4500, 'x'));
  const std::vector<std::vector<std::string>> command_lines{
      {"--help"},
      {"/?", "-h", "%d", "%[1]x", "%n%s"},
      // Wildcards that match files in the working folder would grow the C runtime's argv.
      {"*", "*.*", "?", "../*"},
      {"", "\"quoted\"", "back\\slash\\", "spaces and\ta tab", "h\xC3\xA9llo"},
      long_line,
  };
  expect_command_lines_ignored(command_lines);
}

TEST_F(WineRun, EnvironmentIsIgnored) {
  // wine itself needs the test's own environment (its prefix, its paths): the cases add to it.
  const std::vector<std::vector<std::string>> additions{
      {"LANG=tr_TR.UTF-8", "LC_ALL=de_DE.UTF-8", "LC_NUMERIC=fr_FR"},
      {"LANG=ja_JP.EUC-JP", "LC_ALL=ja_JP.EUC-JP"},
      {"TEMP=Z:\\nonexistent", "TMP=", "COMSPEC=", "PATHEXT=.nothing"},
      {"HUGE=" + std::string(std::size_t{16} * 1024, 'v'), "\xff\xfe=\x80"},
  };
  for (const auto& addition : additions) {
    SCOPED_TRACE(testing::Message() << "adding " << addition.front().substr(0, 20));
    output_.clear();
    child_setup setup = setup_with();
    setup.environment = environment_with(addition);
    expect_clean_exit(setup);
    EXPECT_EQ(output_.contents(), expected_output());
  }
}

TEST_F(WineRun, PipeReceivesBothLines) {
  expect_pipe_receives_both_lines();
}

TEST_F(WineRun, RefusedStandardOutputIsSilent) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0) << "/dev/full is missing";
  pipe_pair without_reader;
  without_reader.close_read_end();
  struct output_case {
    int line;
    const char* what;
    int fd;
  };
  // wine hands a closed descriptor over as a handle that fails every write.
  const std::vector<output_case> cases{
      {__LINE__, "closed", -1},
      {__LINE__, "a pipe whose reader has gone", without_reader.write_end()},
      {__LINE__, "a full disk", full},
  };
  for (const output_case& row : cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << row.line << ": " << row.what);
    error_.clear();
    child_setup setup = setup_with();
    setup.standard_output = row.fd;
    expect_clean_exit(setup);
  }
  ::close(full);
}

TEST_F(WineRun, NullStandardOutputHandleIsSilent) {
  child_setup setup = setup_with();
  setup.command = {wine_, std::string{launcher_path}, windows_path(program_path)};
  expect_clean_exit(setup);
  EXPECT_EQ(output_.contents(), "");
}

TEST_F(WineRun, FileSizeLimitKeepsTheFirstBytes) {
  expect_file_size_limit_keeps_first_bytes();
}

TEST_F(WineRun, InterruptWhileBlockedEndsTheRunWithStatus2) {
  pipe_pair pipe;
  pipe.fill();
  child_setup setup = setup_with();
  setup.standard_output = pipe.write_end();
  const pid_t child = start_child(setup);
  pipe.close_write_end();
  // wine writes through a descriptor of its own, so any write of the process will do.
  if (!wait_until_in_call(child, {i386_write_call}, std::nullopt, 20s)) {
    ::kill(child, SIGKILL);
    static_cast<void>(wait_for_child(child));
    FAIL() << "the program never blocked writing to its standard output";
  }
  // wine turns SIGINT into a Ctrl+C event for the program's console handlers.
  ASSERT_EQ(::kill(child, SIGINT), 0);
  EXPECT_EQ(wait_for_child(child), exited(2));
  EXPECT_EQ(error_.contents(), "");
}

TEST_F(WineRun, ConsoleShowsBothLines) {
  const std::optional<std::string> script = find_program("script");
  ASSERT_TRUE(script) << "script (util-linux) is not installed";
  // On a pseudo-terminal wine gives the program a console, which draws on the terminal.
  child_setup setup = setup_with();
  setup.command = {*script, "-qec", "'" + wine_ + "' '" + std::string{program_path} + "'",
                   "/dev/null"};
  EXPECT_EQ(run(setup), exited(0));
  const std::string drawn = output_.contents();
  EXPECT_NE(screen_text(drawn).find(expected_output()), std::string::npos) << "drawn: " << drawn;
}

}  // namespace
}  // namespace radix::test
