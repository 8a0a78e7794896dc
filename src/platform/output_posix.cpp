#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "radix/platform/output.hpp"

namespace radix::platform {
namespace {

std::error_code last_error() noexcept {
  return {errno, std::system_category()};
}

/// Blocks until `fd` can take more bytes; a non-blocking pipe that is full only for now must
/// not cost the rest of a line.
std::error_code wait_until_writable(int fd) noexcept {
  pollfd request{.fd = fd, .events = POLLOUT, .revents = 0};
  while (::poll(&request, 1, -1) < 0) {
    if (errno != EINTR) return last_error();
  }
  return {};  // errors and hang-ups show up in the next write itself
}

}  // namespace

output_stream::output_stream(native_handle handle) noexcept : handle_(handle) {}

write_result output_stream::write(std::string_view bytes) const noexcept {
  write_result result;
  while (!bytes.empty()) {
    const ssize_t taken = ::write(handle_, bytes.data(), bytes.size());
    if (taken > 0) {
      result.count += taken;
      bytes.remove_prefix(static_cast<std::size_t>(taken));
      continue;
    }
    if (taken == 0) {
      // A write that takes nothing and reports no error would loop forever.
      result.error = std::make_error_code(std::errc::io_error);
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      result.error = wait_until_writable(handle_);
      if (result.error) break;
      continue;
    }
    result.error = last_error();
    break;
  }
  return result;
}

const output_stream& standard_output() noexcept {
  static const output_stream stream{STDOUT_FILENO};
  return stream;
}

const output_stream& standard_error() noexcept {
  static const output_stream stream{STDERR_FILENO};
  return stream;
}

}  // namespace radix::platform
