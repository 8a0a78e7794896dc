// Traces the built program with strace and checks every system call it makes: exactly the two
// writes of its lines to standard output, and no call that opens or reads a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"
#include "support/program_run.hpp"

namespace radix::test {
namespace {

constexpr std::string_view program_path = RADIX_PROGRAM_PATH;

/// One system call as strace shows it, with strings as \xNN escapes: name(arguments) = result.
struct traced_call {
  std::string name;
  std::string arguments;
  std::string result;
};

/// The lines of a trace that record a finished call; strace's own notes are left out.
std::vector<traced_call> parse_trace(const std::string& trace) {
  std::vector<traced_call> calls;
  std::istringstream lines{trace};
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(") = ");
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    calls.push_back(
        {line.substr(0, open), line.substr(open + 1, close - open - 1), line.substr(close + 4)});
  }
  return calls;
}

/// Turns strace's \xNN escapes back into bytes; empty when `escaped` holds anything else.
std::optional<std::string> unescape_hex(std::string_view escaped) {
  std::string bytes;
  while (!escaped.empty()) {
    unsigned byte = 0;
    if (escaped.size() < 4 || !escaped.starts_with("\\x") ||
        std::from_chars(escaped.data() + 2, escaped.data() + 4, byte, 16).ptr !=
            escaped.data() + 4) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<char>(byte));
    escaped.remove_prefix(4);
  }
  return bytes;
}

/// A write as the test expects it: the descriptor, the bytes handed over, the count returned.
struct expected_write {
  std::string fd;
  std::string bytes;
  std::string result;

  friend bool operator==(const expected_write&, const expected_write&) = default;
  friend std::ostream& operator<<(std::ostream& out, const expected_write& write) {
    return out << "write(" << write.fd << ", \"" << write.bytes << "\") = " << write.result;
  }
};

/// Reads a traced write(2) back into the form of an expected one.
expected_write as_write(const traced_call& call) {
  const std::string& arguments = call.arguments;
  const std::size_t first_comma = arguments.find(", ");
  const std::size_t quote = arguments.find('"');
  const std::size_t end_quote = arguments.rfind('"');
  expected_write write{.fd = arguments.substr(0, first_comma), .bytes = {}, .result = call.result};
  if (quote != std::string::npos && end_quote > quote) {
    write.bytes = unescape_hex(std::string_view{arguments}.substr(quote + 1, end_quote - quote - 1))
                      .value_or("<not hex: " + arguments + ">");
  }
  return write;
}

/// The system calls through which a process writes to, opens or reads from a file.
constexpr std::array write_calls{"write", "pwrite64", "writev", "pwritev", "pwritev2"};
constexpr std::array file_calls{"open",     "openat",  "openat2", "creat",  "open_by_handle_at",
                                "read",     "pread64", "readv",   "preadv", "preadv2",
                                "sendfile", "splice"};

template <std::size_t size>
bool is_one_of(const std::array<const char*, size>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(SystemCalls, TwoWritesToStandardOutputAndNoFileOpened) {
  const std::optional<std::string> strace = find_program("strace");
  if (!strace) GTEST_SKIP() << "strace is not installed";

  // The trace goes to strace's standard error; the program itself writes none there.
  const scratch_file output;
  const scratch_file trace;
  child_setup setup;
  setup.command = {*strace, "-f", "-qq", "-xx", "-s", "256", "--", std::string{program_path}};
  setup.standard_output = output.fd();
  setup.standard_error = trace.fd();
  ASSERT_EQ(wait_for_child(start_child(setup)), exited(0));

  const std::vector<traced_call> calls = parse_trace(trace.contents());
  ASSERT_FALSE(calls.empty()) << "strace recorded nothing:\n" << trace.contents();
  EXPECT_EQ(calls.front().name, "execve") << "the trace does not start at the program's start";

  std::vector<expected_write> writes;
  for (const traced_call& call : calls) {
    if (is_one_of(write_calls, call.name)) {
      EXPECT_EQ(call.name, "write") << "a write of another kind: " << call.arguments;
      writes.push_back(as_write(call));
    }
    EXPECT_FALSE(is_one_of(file_calls, call.name))
        << call.name << '(' << call.arguments.substr(0, 120) << ") = " << call.result;
  }
  const std::string lines = expected_output();
  const std::vector<expected_write> want{
      {.fd = "1", .bytes = lines.substr(0, first_line_size), .result = "13"},
      {.fd = "1", .bytes = lines.substr(first_line_size), .result = "21"},
  };
  EXPECT_EQ(writes, want);
  EXPECT_EQ(output.contents(), lines);
}

}  // namespace
}  // namespace radix::test
