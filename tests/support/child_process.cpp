/*
 * Starts child processes for the tests and watches how they run and end. start_child prepares the
 * argument and environment arrays, forks, and leaves the child to arrange its descriptors, signals
 * and limits before exec. Whatever allocates memory comes before the fork, since the child may
 * then make only async-signal-safe calls. Files and pipes are opened close-on-exec, so the program
 * receives just the copies placed on 0, 1 and 2. Between the start and wait_for_child, which reaps
 * the child, a test can poll /proc to learn when it is blocked.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace radix::test {
namespace {

// Reads errno when called, so nothing that may change errno can come between the failing call and
// this one.
[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::system_category(), what);
}

// Resetting the number makes a second close harmless. The pipe_pair destructor relies on this
// after an explicit close, when the number may already belong to another file.
void close_quietly(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// exec. The final null marks the end of the array for execve.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

/// Moves `fd` to `target` in the child; -1 closes `target`. Only async-signal-safe calls.
bool place_descriptor(int fd, int target) noexcept {
  // EBADF means the target was closed already, which is the state asked for.
  if (fd < 0) return ::close(target) == 0 || errno == EBADF;
  return ::dup2(fd, target) == target;  // the copy is kept across exec
}

/// The child's side of start_child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void become_child(const child_setup& setup, char* const* argv, char* const* envp,
                               int null_fd) noexcept {
  // The descriptors are moved out of the way of 0, 1 and 2 first, so that placing one cannot
  // overwrite another.
  const int output =
      setup.standard_output < 0 ? -1 : ::fcntl(setup.standard_output, F_DUPFD_CLOEXEC, 3);
  // For example, with output given as 2 and error as 1, placing output on 1 directly would destroy
  // the source of the error stream. Copies numbered 3 or higher avoid this.
  const int error =
      setup.standard_error < 0 ? -1 : ::fcntl(setup.standard_error, F_DUPFD_CLOEXEC, 3);
  const bool placed = place_descriptor(null_fd, STDIN_FILENO) &&
                      place_descriptor(output, STDOUT_FILENO) &&
                      place_descriptor(error, STDERR_FILENO);
  // 126 marks a failed setup and 127 a failed exec. _exit leaves alone the exit handlers and
  // unflushed streams that the fork copied from the test runner.
  if (!placed) ::_exit(126);

  struct sigaction action {};
  ::sigemptyset(&action.sa_mask);
  // An ignored signal stays ignored across exec, so whatever the test runner ignores has to be
  // undone here.
  action.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &action, nullptr);
  ::sigaction(SIGXFSZ, &action, nullptr);
  action.sa_handler = setup.ignore_sigint ? SIG_IGN : SIG_DFL;
  ::sigaction(SIGINT, &action, nullptr);

  if (setup.file_size_limit) {
    // With the signal ignored, a write beyond the limit fails with EFBIG instead of killing the
    // program.
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &action, nullptr);
    const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }

  // The signal mask also passes through fork and exec; a signal blocked in the runner would
  // otherwise stay pending in the program.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

// The name is unlinked as soon as the file is open. The file then lives through its descriptors
// alone and disappears with the last of them, even if the test crashes.
scratch_file::scratch_file() {
  const char* directory = std::getenv("TMPDIR");
  std::string pattern = std::string{directory != nullptr ? directory : "/tmp"} + "/radix-XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) throw_errno("mkostemp");
  ::unlink(pattern.c_str());
}

scratch_file::~scratch_file() {
  close_quietly(fd_);
}

std::string scratch_file::contents() const {
  std::string text;
  std::array<char, 4096> chunk{};
  for (off_t offset = 0;;) {
    // pread leaves the file offset alone. The child's descriptor is a duplicate that shares this
    // offset, so a plain read would move the place where the child writes next.
    const ssize_t got = ::pread(fd_, chunk.data(), chunk.size(), offset);
    if (got < 0) throw_errno("pread");
    if (got == 0) return text;
    text.append(chunk.data(), static_cast<std::size_t>(got));
    offset += got;
  }
}

void scratch_file::clear() const {
  // Truncating does not move the shared offset. Without the seek, the next writer would start at
  // the old position and leave a gap of zero bytes before its text.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) throw_errno("emptying a file");
}

pipe_pair::pipe_pair() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) throw_errno("pipe2");
  read_end_ = ends[0];
  write_end_ = ends[1];
}

pipe_pair::~pipe_pair() {
  close_read_end();
  close_write_end();
}

void pipe_pair::close_read_end() noexcept {
  close_quietly(read_end_);
}
void pipe_pair::close_write_end() noexcept {
  close_quietly(write_end_);
}

void pipe_pair::fill() const {
  // O_NONBLOCK belongs to the open pipe end and is shared with duplicates. The old flags are put
  // back before returning, or a child given this end would get EAGAIN instead of blocking.
  const int flags = ::fcntl(write_end_, F_GETFL);
  ::fcntl(write_end_, F_SETFL, flags | O_NONBLOCK);
  const std::array<char, 4096> filler{};
  while (::write(write_end_, filler.data(), filler.size()) > 0) {
  }
  // A pipe may still take a few bytes after refusing a whole chunk.
  while (::write(write_end_, filler.data(), 1) > 0) {
  }
  // Saved because the next fcntl may overwrite it. EAGAIN is the expected end, meaning that the
  // pipe is full.
  const int saved = errno;
  ::fcntl(write_end_, F_SETFL, flags);
  if (saved != EAGAIN) {
    errno = saved;
    throw_errno("filling a pipe");
  }
}

// The caller must close its own write end first, or the read never sees the end of the data and
// waits for ever.
std::string pipe_pair::drain() const {
  std::string text;
  std::array<char, 65536> chunk{};
  for (;;) {
    const ssize_t got = ::read(read_end_, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw_errno("read");
    if (got == 0) return text;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

pid_t start_child(const child_setup& setup) {
  // execve takes pointers to non-const characters, and setup is const, hence the copy.
  std::vector<std::string> command = setup.command;
  std::vector<char*> argv = pointers_to(command);

  std::vector<std::string> environment;
  if (setup.environment) {
    environment = *setup.environment;
  } else {
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  }
  std::vector<char*> envp = pointers_to(environment);

  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) throw_errno("open /dev/null");

  const pid_t child = ::fork();
  if (child == 0) become_child(setup, argv.data(), envp.data(), null_fd);
  // Kept because closing null_fd may change errno before the fork's failure is reported.
  const int fork_error = errno;
  ::close(null_fd);
  if (child < 0) {
    errno = fork_error;
    throw_errno("fork");
  }
  return child;
}

child_exit wait_for_child(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw_errno("waitpid");
  }
  if (WIFEXITED(status)) return {.status = WEXITSTATUS(status), .signal = 0};
  // A child ended by a signal has no status, so it cannot compare equal to one that exited.
  return {.status = std::nullopt, .signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

bool wait_until_in_call(pid_t task, std::initializer_list<long> calls, std::optional<int> fd,
                        std::chrono::milliseconds limit) {
  // /proc/TASK/syscall starts with the number of the call the task is blocked in, then its
  // arguments in hexadecimal.
  std::vector<std::string> wanted;
  for (const long call : calls) {
    std::ostringstream prefix;
    // On x86-64, where write is call 1, waiting on descriptor 1 gives the prefix "1 0x1 ". The
    // space after each number keeps call 1 from matching call 16.
    prefix << call << ' ';
    if (fd) prefix << "0x" << std::hex << *fd << ' ';
    wanted.push_back(prefix.str());
  }
  const std::string path = "/proc/" + std::to_string(task) + "/syscall";
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // Opened afresh on each round to get the current state. A running task shows no call number,
    // so the loop sleeps and tries again until the deadline.
    std::ifstream file{path};
    std::string line;
    if (std::getline(file, line)) {
      for (const std::string& prefix : wanted) {
        if (line.starts_with(prefix)) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool wait_until_blocked_in_write(pid_t child, int fd, std::chrono::milliseconds limit) {
  return wait_until_in_call(child, {SYS_write}, fd, limit);
}

std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories{path != nullptr ? path : "/usr/bin:/bin"};
  for (std::string directory; std::getline(directories, directory, ':');) {
    std::string candidate = std::move(directory);
    candidate.append("/").append(name);
    // The first executable match wins, in the order of PATH.
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace radix::test
