#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "radix/print/print.hpp"

namespace radix::print {
namespace {

constexpr char directive_mark = '%';
constexpr char alternate_flag = '#';

/// A directive as written, before it meets the argument list.
struct directive {
  bool alternate = false;
  bool unclosed_index = false;
  std::optional<std::size_t> index;  // counted from 1, as written
  bool width = false;
  bool precision = false;
  std::optional<char> verb;
};

constexpr bool is_digit(char byte) noexcept {
  return byte >= '0' && byte <= '9';
}

constexpr bool is_integer_verb(char verb) noexcept {
  return verb == 'd' || verb == 'o' || verb == 'x' || verb == 'X';
}

/// Reads the directive at the front of `rest`, which starts just after its '%', and leaves
/// `rest` at the first byte after the directive.
directive parse_directive(std::string_view& rest) noexcept {
  directive parsed;
  std::size_t at = 0;
  const auto digits = [&] {
    while (at < rest.size() && is_digit(rest[at])) ++at;
  };

  while (at < rest.size() && rest[at] == alternate_flag) {
    parsed.alternate = true;
    ++at;
  }

  if (at < rest.size() && rest[at] == '[') {
    ++at;
    std::size_t index = 0;
    for (; at < rest.size() && is_digit(rest[at]); ++at) {
      const auto digit = static_cast<std::size_t>(rest[at] - '0');
      // Saturate: an index this large is past the end of every list anyway.
      constexpr std::size_t limit = std::numeric_limits<std::size_t>::max();
      index = index > (limit - digit) / 10 ? limit : index * 10 + digit;
    }
    if (at == rest.size() || rest[at] != ']') {
      parsed.unclosed_index = true;
      rest.remove_prefix(at);
      return parsed;
    }
    ++at;
    parsed.index = index;
  }

  if (at < rest.size() && is_digit(rest[at])) {
    parsed.width = true;
    digits();
  }
  if (at < rest.size() && rest[at] == '.') {
    parsed.precision = true;
    ++at;
    digits();
  }
  if (at < rest.size()) parsed.verb = rest[at++];
  rest.remove_prefix(at);
  return parsed;
}

/// Writes `value` for an integer verb, in the order [sign][base prefix][digits].
void append_integer(text_buffer& out, std::int64_t value, char verb, bool alternate) {
  const bool negative = value < 0;
  // Unsigned negation stays defined for the most negative value.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);

  // A sign, a two-byte prefix and the 22 octal digits of the largest magnitude.
  std::array<char, 1 + 2 + 22> piece{};
  char* next = piece.data();
  if (negative) *next++ = '-';

  int base = 10;
  switch (verb) {
    case 'o':
      base = 8;
      // Octal digits begin with 0 only for zero, which then needs no second one.
      if (alternate && magnitude != 0) *next++ = '0';
      break;
    case 'x':
    case 'X':
      base = 16;
      if (alternate) {
        *next++ = '0';
        *next++ = verb;
      }
      break;
    default:
      break;
  }

  char* const digits_begin = next;
  next = std::to_chars(next, piece.data() + piece.size(), magnitude, base).ptr;
  if (verb == 'X') {
    for (char* digit = digits_begin; digit != next; ++digit) {
      if (*digit >= 'a' && *digit <= 'f') *digit = static_cast<char>(*digit - 'a' + 'A');
    }
  }
  out.append({piece.data(), static_cast<std::size_t>(next - piece.data())});
}

void append_bad_verb(text_buffer& out, char verb) {
  out.append("<bad verb ");
  if (verb >= ' ' && verb <= '~') {
    out.push_back(verb);
  } else {
    constexpr std::string_view hex_digits = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(verb);
    out.append("\\x");
    out.push_back(hex_digits[byte >> 4U]);
    out.push_back(hex_digits[byte & 0xFU]);
  }
  out.push_back('>');
}

}  // namespace

void format_to(text_buffer& out, std::string_view format, arg_list args) {
  std::size_t position = 0;  // the running position in args
  while (!format.empty()) {
    const std::size_t mark = format.find(directive_mark);
    out.append(format.substr(0, mark));
    if (mark == std::string_view::npos) return;
    format.remove_prefix(mark + 1);

    if (!format.empty() && format.front() == directive_mark) {
      out.push_back(directive_mark);
      format.remove_prefix(1);
      continue;
    }

    const directive parsed = parse_directive(format);
    const bool bad_index = parsed.unclosed_index ||
                           (parsed.index && (*parsed.index == 0 || *parsed.index > args.size()));
    if (!bad_index && parsed.index) position = *parsed.index - 1;

    if (bad_index) {
      out.append("<bad index>");
    } else if (parsed.width) {
      out.append("<width not supported>");
    } else if (parsed.precision) {
      out.append("<precision not supported>");
    } else if (!parsed.verb) {
      out.append("<missing verb>");
    } else if (!is_integer_verb(*parsed.verb)) {
      append_bad_verb(out, *parsed.verb);
    } else if (position >= args.size()) {
      out.append("<missing argument>");
    } else {
      append_integer(out, args[position].value(), *parsed.verb, parsed.alternate);
    }
    ++position;
  }
}

}  // namespace radix::print
