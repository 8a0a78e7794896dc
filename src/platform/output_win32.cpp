#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "radix/platform/output.hpp"

namespace radix::platform {
namespace {

/// The largest piece of a line converted and shown on a console at once; UTF-8 never takes
/// fewer bytes than UTF-16 units, so a piece fits a buffer of this many units.
constexpr std::size_t console_piece_bytes = 256;

/// The largest request handed to WriteFile at once.
constexpr std::size_t file_request_bytes = std::size_t{1} << 30;

std::error_code last_error() noexcept {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

bool is_valid(HANDLE handle) noexcept {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool is_console(HANDLE handle) noexcept {
  DWORD mode = 0;
  return is_valid(handle) && ::GetConsoleMode(handle, &mode) != 0;
}

bool is_continuation_byte(char byte) noexcept {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

/// The front of `bytes` that fits one console piece, cut where no character is split.
std::string_view next_console_piece(std::string_view bytes) noexcept {
  if (bytes.size() <= console_piece_bytes) return bytes;
  std::size_t cut = console_piece_bytes;
  // A UTF-8 character has at most three continuation bytes; more in a row are not text anyway.
  for (std::size_t back = 0; back < 3 && is_continuation_byte(bytes[cut]); ++back) --cut;
  if (is_continuation_byte(bytes[cut])) cut = console_piece_bytes;
  return bytes.substr(0, cut);
}

/// Converts `bytes` (UTF-8) into `units`; returns the number of UTF-16 units, 0 on failure.
std::size_t to_utf16(std::string_view bytes, std::span<wchar_t> units) noexcept {
  const int written =
      ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), units.data(),
                            static_cast<int>(units.size()));
  return static_cast<std::size_t>(written);
}

/// The bytes at the front of `piece` whose characters fill its first `shown` UTF-16 units.
std::size_t bytes_shown(std::string_view piece, std::size_t shown) noexcept {
  std::array<wchar_t, console_piece_bytes> units{};
  std::size_t bytes = 0;
  for (std::size_t end = 1; end <= piece.size(); ++end) {
    if (end < piece.size() && is_continuation_byte(piece[end])) continue;
    if (to_utf16(piece.substr(0, end), units) > shown) break;
    bytes = end;
  }
  return bytes;
}

/// Shows `bytes` on the console `handle` as UTF-16 text, leaving every console setting alone.
write_result write_console(HANDLE handle, std::string_view bytes) noexcept {
  write_result result;
  std::array<wchar_t, console_piece_bytes> units{};
  while (!bytes.empty()) {
    const std::string_view piece = next_console_piece(bytes);
    const std::size_t unit_count = to_utf16(piece, units);
    if (unit_count == 0) {
      result.error = last_error();
      break;
    }
    std::size_t shown = 0;
    while (shown < unit_count) {
      DWORD taken = 0;
      if (::WriteConsoleW(handle, units.data() + shown, static_cast<DWORD>(unit_count - shown),
                          &taken, nullptr) == 0) {
        result.error = last_error();
        break;
      }
      if (taken == 0) {
        // A console that takes nothing and reports no error would loop forever.
        result.error = std::make_error_code(std::errc::io_error);
        break;
      }
      shown += taken;
    }
    if (result.error) {
      result.count += static_cast<std::intptr_t>(bytes_shown(piece, shown));
      break;
    }
    result.count += static_cast<std::intptr_t>(piece.size());
    bytes.remove_prefix(piece.size());
  }
  return result;
}

/// Hands `bytes` to the file or pipe `handle` as they are, with no line-end translation.
write_result write_file(HANDLE handle, std::string_view bytes) noexcept {
  write_result result;
  while (!bytes.empty()) {
    const auto request = static_cast<DWORD>(std::min(bytes.size(), file_request_bytes));
    DWORD taken = 0;
    if (::WriteFile(handle, bytes.data(), request, &taken, nullptr) == 0) {
      result.error = last_error();
      break;
    }
    if (taken == 0) {
      // A write that takes nothing and reports no error would loop forever.
      result.error = std::make_error_code(std::errc::io_error);
      break;
    }
    result.count += static_cast<std::intptr_t>(taken);
    bytes.remove_prefix(taken);
  }
  return result;
}

}  // namespace

output_stream::output_stream(native_handle handle) noexcept
    : handle_(handle), is_console_(is_console(handle)) {}

write_result output_stream::write(std::string_view bytes) const noexcept {
  if (!is_valid(handle_)) {
    return {.count = 0, .error = {ERROR_INVALID_HANDLE, std::system_category()}};
  }
  return is_console_ ? write_console(handle_, bytes) : write_file(handle_, bytes);
}

const output_stream& standard_output() noexcept {
  static const output_stream stream{::GetStdHandle(STD_OUTPUT_HANDLE)};
  return stream;
}

const output_stream& standard_error() noexcept {
  static const output_stream stream{::GetStdHandle(STD_ERROR_HANDLE)};
  return stream;
}

}  // namespace radix::platform
