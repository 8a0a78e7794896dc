/*
 * Runs the program behind a catch-all and turns whatever escapes into one bounded line on standard
 * error, built in a stack array so that reporting exhausted memory needs no heap for the text.
 */
#include "radix/platform/startup.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "radix/platform/output.hpp"

namespace radix::platform {
namespace {

constexpr int failure_status = 2;

/// Reports why the process cannot go on, in one line and one write, and ends it.
[[noreturn]] void fail(std::string_view reason) noexcept {
  constexpr std::string_view prefix = "radix: ";
  std::array<char, 256> line{};
  // Leaves room for the 7-byte prefix and the final newline: of a 300-byte reason, the first 248
  // bytes are kept.
  reason = reason.substr(0, std::min(reason.size(), line.size() - prefix.size() - 1));
  auto* end = std::copy(prefix.begin(), prefix.end(), line.begin());
  end = std::replace_copy(reason.begin(), reason.end(), end, '\n', ' ');
  *end++ = '\n';
  static_cast<void>(
      standard_error().write({line.data(), static_cast<std::size_t>(end - line.data())}));
  std::_Exit(failure_status);
}

}  // namespace

void run_process(program_entry program) noexcept {
  try {
    prepare_process();
    program();
  } catch (const std::bad_alloc&) {
    // This handler must stay ahead of the one for std::exception, the base class, which would
    // otherwise take it.
    fail("out of memory");
  } catch (const std::exception& error) {
    fail(error.what());
  } catch (...) {
    fail("unexpected failure");
  }
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace radix::platform
