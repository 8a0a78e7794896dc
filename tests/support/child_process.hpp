#pragma once

// Runs a program as a child process under a setup that the test controls completely: its
// standard streams, command line, environment, file-size limit and signal dispositions.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace radix::test {

/// A file in the temporary directory, removed when the value goes.
class scratch_file {
 public:
  scratch_file();
  ~scratch_file();
  scratch_file(const scratch_file&) = delete;
  scratch_file& operator=(const scratch_file&) = delete;

  [[nodiscard]] int fd() const noexcept { return fd_; }
  [[nodiscard]] std::string contents() const;
  /// Empties the file, so that the next writer starts at its beginning.
  void clear() const;

 private:
  int fd_ = -1;
};

/// Both ends of a pipe, each closed when the value goes unless closed before.
class pipe_pair {
 public:
  pipe_pair();
  ~pipe_pair();
  pipe_pair(const pipe_pair&) = delete;
  pipe_pair& operator=(const pipe_pair&) = delete;

  [[nodiscard]] int read_end() const noexcept { return read_end_; }
  [[nodiscard]] int write_end() const noexcept { return write_end_; }
  void close_read_end() noexcept;
  void close_write_end() noexcept;
  /// Writes into the pipe until it holds all it can, leaving the write end blocking.
  void fill() const;
  /// Reads until every write end is closed.
  [[nodiscard]] std::string drain() const;

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

/// How a child starts. SIGPIPE and SIGINT start at their default actions unless told otherwise,
/// whatever the test runner itself has, and no signal is blocked.
struct child_setup {
  std::vector<std::string> command;                     // the program, then its arguments
  std::optional<std::vector<std::string>> environment;  // the parent's when empty
  int standard_output = -1;                             // given to the child as fd 1; -1 closes it
  int standard_error = -1;                              // given to the child as fd 2; -1 closes it
  std::optional<std::uint64_t> file_size_limit;         // RLIMIT_FSIZE, with SIGXFSZ ignored
  bool ignore_sigint = false;
};

/// How a child ended.
struct child_exit {
  std::optional<int> status;  // the exit status, when it exited
  int signal = 0;             // the signal that ended it, when one did

  friend bool operator==(const child_exit&, const child_exit&) = default;
  friend std::ostream& operator<<(std::ostream& out, const child_exit& exit) {
    if (exit.status) return out << "exit status " << *exit.status;
    return out << "killed by signal " << exit.signal;
  }
};

/// Starts a child; its standard input is /dev/null.
[[nodiscard]] pid_t start_child(const child_setup& setup);

/// Waits for a child to end.
[[nodiscard]] child_exit wait_for_child(pid_t child);

/// Waits until a task (a process, or a thread of this one) sits in one of the system calls
/// `calls`, with `fd` as its first argument where one is given; false when it does not within
/// `limit`.
[[nodiscard]] bool wait_until_in_call(pid_t task, std::initializer_list<long> calls,
                                      std::optional<int> fd, std::chrono::milliseconds limit);

/// Waits until the child sits in a write(2) on `fd`; false when it does not within `limit`.
[[nodiscard]] bool wait_until_blocked_in_write(pid_t child, int fd,
                                               std::chrono::milliseconds limit);

/// Finds a program on PATH.
[[nodiscard]] std::optional<std::string> find_program(const std::string& name);

}  // namespace radix::test
