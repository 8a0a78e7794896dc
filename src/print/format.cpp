#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "radix/print/print.hpp"

namespace radix::print {
namespace {

using namespace std::string_view_literals;

constexpr char directive_mark = '%';
constexpr char alternate_flag = '#';

constexpr std::string_view bad_index_note = "<bad index>"sv;
constexpr std::string_view width_note = "<width not supported>"sv;
constexpr std::string_view precision_note = "<precision not supported>"sv;
constexpr std::string_view missing_verb_note = "<missing verb>"sv;
constexpr std::string_view missing_argument_note = "<missing argument>"sv;
/// The longest form of the bad-verb note.
constexpr std::string_view bad_verb_note = R"(<bad verb \xNN>)"sv;

/// A sign, a two-byte prefix and the 22 octal digits of the largest magnitude.
constexpr std::size_t longest_integer = 1 + 2 + 22;

/// The most text one piece writes: a literal byte, or a directive or the note that replaces it.
constexpr std::size_t longest_piece =
    std::max({longest_integer, bad_index_note.size(), width_note.size(), precision_note.size(),
              missing_verb_note.size(), missing_argument_note.size(), bad_verb_note.size()});

// The writers below are handed room for `longest_piece` bytes at `cursor` and return the end of
// what they wrote.

char* put(char* cursor, std::string_view bytes) noexcept {
  return std::copy(bytes.begin(), bytes.end(), cursor);
}

constexpr bool is_digit(char byte) noexcept {
  return byte >= '0' && byte <= '9';
}

constexpr bool is_integer_verb(char verb) noexcept {
  return verb == 'd' || verb == 'o' || verb == 'x' || verb == 'X';
}

/// Writes `value` for an integer verb, in the order [sign][base prefix][digits].
char* put_integer(char* cursor, std::int64_t value, char verb, bool alternate) noexcept {
  const bool negative = value < 0;
  // Unsigned negation stays defined for the most negative value.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);

  char* const end = cursor + longest_integer;
  if (negative) *cursor++ = '-';

  // Each verb calls to_chars with a constant base, which the compiler can then inline.
  switch (verb) {
    case 'o':
      // Octal digits begin with 0 only for zero, which then needs no second one.
      if (alternate && magnitude != 0) *cursor++ = '0';
      return std::to_chars(cursor, end, magnitude, 8).ptr;
    case 'x':
    case 'X': {
      if (alternate) {
        *cursor++ = '0';
        *cursor++ = verb;
      }
      char* const digits_end = std::to_chars(cursor, end, magnitude, 16).ptr;
      if (verb == 'X') {
        for (char* digit = cursor; digit != digits_end; ++digit) {
          if (*digit >= 'a') *digit = static_cast<char>(*digit - 'a' + 'A');
        }
      }
      return digits_end;
    }
    default:
      return std::to_chars(cursor, end, magnitude).ptr;
  }
}

char* put_bad_verb(char* cursor, char verb) noexcept {
  cursor = put(cursor, "<bad verb ");
  if (verb >= ' ' && verb <= '~') {
    *cursor++ = verb;
  } else {
    constexpr std::string_view hex_digits = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(verb);
    cursor = put(cursor, "\\x");
    *cursor++ = hex_digits[byte >> 4U];
    *cursor++ = hex_digits[byte & 0xFU];
  }
  *cursor++ = '>';
  return cursor;
}

const char* skip_digits(const char* next, const char* end) noexcept {
  while (next != end && is_digit(*next)) ++next;
  return next;
}

/// A directive as read from the format: the integer it writes, if it writes one.
struct directive {
  const char* after = nullptr;  // the first format byte after it
  char verb = 0;                // 0 when the directive wrote its own text
  bool alternate = false;
  std::size_t element = 0;  // the argument it takes
};

/// Reads the directive at `next`, just after its '%', if it has one of the shapes in common use:
/// the verb alone or after '#', each with or without an index of one digit that is in the list.
/// For any other directive, `after` is nullptr.
directive read_common_directive(const char* next, const char* end, std::size_t arg_count,
                                std::size_t position) noexcept {
  directive found{.alternate = next != end && *next == alternate_flag, .element = position};
  if (found.alternate) ++next;
  if (end - next > 3 && next[0] == '[' && next[2] == ']') {
    if (next[1] < '1' || next[1] > '9') return {};
    found.element = static_cast<std::size_t>(next[1] - '1');
    next += 3;
  }
  if (next == end || found.element >= arg_count || !is_integer_verb(*next)) return {};
  found.verb = *next;
  found.after = next + 1;
  return found;
}

/// Reads the directive at `next`, just after its '%', by the whole grammar. Writes the note that
/// replaces it or the '%' of "%%", moving `cursor` past it and the running position on, or
/// returns the integer it asks for.
///
/// Marked cold: kept out of the formatting loop, it leaves that loop its registers.
[[gnu::cold]] directive read_directive(char*& cursor, const char* next, const char* end,
                                       arg_list args, std::size_t& position) noexcept {
  if (next != end && *next == directive_mark) {
    *cursor++ = directive_mark;
    return {.after = next + 1};
  }

  bool alternate = false;
  while (next != end && *next == alternate_flag) {
    alternate = true;
    ++next;
  }

  // The first problem found names the note: the index, then a width, then a precision.
  std::string_view note;
  if (next != end && *next == '[') {
    std::size_t index = 0;
    for (++next; next != end && is_digit(*next); ++next) {
      // An index past the list stays past it: it is no longer multiplied, and cannot overflow.
      if (index <= args.size()) index = index * 10 + static_cast<std::size_t>(*next - '0');
    }
    if (next == end || *next != ']') {
      cursor = put(cursor, bad_index_note);
      ++position;
      return {.after = next};
    }
    ++next;
    if (index == 0 || index > args.size()) {
      note = bad_index_note;
    } else {
      position = index - 1;
    }
  }
  if (next != end && is_digit(*next)) {
    if (note.empty()) note = width_note;
    next = skip_digits(next, end);
  }
  if (next != end && *next == '.') {
    if (note.empty()) note = precision_note;
    next = skip_digits(next + 1, end);
  }

  if (next == end) {
    cursor = put(cursor, note.empty() ? missing_verb_note : note);
    ++position;
    return {.after = next};
  }
  const char verb = *next++;
  if (note.empty() && is_integer_verb(verb) && position < args.size()) {
    return {.after = next, .verb = verb, .alternate = alternate, .element = position};
  }
  if (!note.empty()) {
    cursor = put(cursor, note);
  } else if (!is_integer_verb(verb)) {
    cursor = put_bad_verb(cursor, verb);
  } else {
    cursor = put(cursor, missing_argument_note);
  }
  ++position;
  return {.after = next};
}

/// Where formatting stands: the next byte of text, the next byte of the format, and the running
/// position in the arguments.
struct progress {
  char* cursor;
  const char* next;
  std::size_t position;
};

/// Writes pieces, each a literal byte or a directive, while one may start at or before
/// `last_start` and the format lasts.
progress put_pieces(progress at, const char* last_start, const char* end, arg_list args) noexcept {
  // Locals, not members of `at`: a member would be stored and reloaded around every byte
  // written, since a char store may alias anything.
  char* cursor = at.cursor;
  const char* next = at.next;
  std::size_t position = at.position;
  while (next != end && cursor <= last_start) {
    if (*next != directive_mark) {
      *cursor++ = *next++;
    } else {
      directive found = read_common_directive(next + 1, end, args.size(), position);
      if (found.after == nullptr) found = read_directive(cursor, next + 1, end, args, position);
      if (found.verb != 0) {
        cursor = put_integer(cursor, args[found.element].value(), found.verb, found.alternate);
        position = found.element + 1;
      }
      next = found.after;
    }
  }
  return {cursor, next, position};
}

}  // namespace

void format_to(text_buffer& out, std::string_view format, arg_list args) {
  const char* const end = format.data() + format.size();
  progress at{nullptr, format.data(), 0};
  while (at.next != end) {
    // Straight into the storage while the longest piece still fits. Near its end, one piece
    // through a block of its own, so that the buffer grows only when the text does.
    std::array<char, longest_piece> piece;
    const bool direct = out.capacity_ - out.size_ >= longest_piece;
    char* const start = direct ? out.data_ + out.size_ : piece.data();
    const char* const last_start = direct ? out.data_ + out.capacity_ - longest_piece : start;
    at.cursor = start;
    at = put_pieces(at, last_start, end, args);
    const auto written = static_cast<std::size_t>(at.cursor - start);
    if (direct) {
      out.size_ += written;
    } else {
      out.append({start, written});
    }
  }
}

}  // namespace radix::print
