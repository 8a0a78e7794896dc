#include "main.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "radix/print/print.hpp"

namespace radix {
namespace {

using namespace std::string_view_literals;

// Every verb of a line takes the line's one value again, through the index [1]. Both are read
// when the program is compiled.
constexpr print::format_string octal_line_format{"%d %[1]o %#[1]o\n"sv};
constexpr print::format_string hex_line_format{"%d %[1]x %#[1]x %#[1]X\n"sv};
static_assert(octal_line_format.text().size() == 16 && hex_line_format.text().size() == 23);

}  // namespace

void main() {
  const std::intptr_t octal_line_value = 438;
  const std::array octal_line_args{print::arg::native_int(octal_line_value)};
  // A line that cannot be written is lost without a word; the second is still attempted.
  static_cast<void>(print::print(octal_line_format, octal_line_args));

  const std::int64_t hex_line_value = 2748;
  const std::array hex_line_args{print::arg::int64(hex_line_value)};
  static_cast<void>(print::print(hex_line_format, hex_line_args));
}

}  // namespace radix
