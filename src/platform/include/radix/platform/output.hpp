#pragma once

#include <cstdint>
#include <string_view>
#include <system_error>

namespace radix::platform {

/// What one write request achieved: the bytes taken and the error that stopped it.
struct write_result {
  std::intptr_t count = 0;
  std::error_code error;  // empty when every byte was taken

  friend bool operator==(const write_result&, const write_result&) = default;
};

/// A byte stream over an operating-system handle that the process already holds.
///
/// The stream never opens, closes or reconfigures its handle: it only writes.
class output_stream {
 public:
#ifdef _WIN32
  using native_handle = void*;  // a HANDLE
#else
  using native_handle = int;  // a file descriptor
#endif

  /// Takes over `handle`, and on Windows settles once whether it is a console.
  explicit output_stream(native_handle handle) noexcept;

  /// Hands `bytes` to the operating system as one write request.
  ///
  /// Partial writes go on with the rest and interrupted ones are retried, so the call returns
  /// only once every byte is taken or an error stops it. The count is the number of bytes of
  /// `bytes` taken (on a console, the bytes whose characters were shown).
  [[nodiscard]] write_result write(std::string_view bytes) const noexcept;

  [[nodiscard]] native_handle handle() const noexcept {
    return handle_;
  }

 private:
  native_handle handle_;
#ifdef _WIN32
  bool is_console_;
#endif
};

/// The process's standard output, as taken over at start-up.
[[nodiscard]] const output_stream& standard_output() noexcept;

/// The process's standard error, as taken over at start-up.
[[nodiscard]] const output_stream& standard_error() noexcept;

}  // namespace radix::platform
