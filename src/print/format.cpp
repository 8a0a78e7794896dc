#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "radix/print/print.hpp"

namespace radix::print {
namespace {

constexpr char directive_mark = '%';
constexpr char alternate_flag = '#';

/// Stack room where the text is put together, handed to the text buffer in whole blocks: the
/// buffer sees one append per line instead of one per piece.
///
/// The write position is the caller's local: as a member it would be stored and reloaded around
/// every byte written, since a char store may alias anything.
class staging {
 public:
  explicit staging(text_buffer& out) noexcept : out_(out) {}
  staging(const staging&) = delete;
  staging& operator=(const staging&) = delete;
  ~staging() = default;

  [[nodiscard]] char* begin() noexcept { return block_.data(); }
  [[nodiscard]] char* end() noexcept { return block_.data() + block_.size(); }

  /// Where `count` more bytes fit, `count` at most a block: `cursor`, or the start of the block
  /// once what it held is handed over.
  [[nodiscard]] char* room(char* cursor, std::size_t count) {
    if (count <= static_cast<std::size_t>(end() - cursor)) return cursor;
    flush(cursor);
    return begin();
  }

  /// Hands the block up to `cursor` to the text buffer; also the last step of every text.
  void flush(const char* cursor) {
    out_.append({block_.data(), static_cast<std::size_t>(cursor - block_.data())});
  }

 private:
  text_buffer& out_;
  std::array<char, 128> block_;
};

char* put(staging& text, char* cursor, char byte) {
  if (cursor == text.end()) cursor = text.room(cursor, 1);
  *cursor = byte;
  return cursor + 1;
}

char* put(staging& text, char* cursor, std::string_view bytes) {
  cursor = text.room(cursor, bytes.size());
  return std::copy(bytes.begin(), bytes.end(), cursor);
}

constexpr bool is_digit(char byte) noexcept {
  return byte >= '0' && byte <= '9';
}

constexpr bool is_integer_verb(char verb) noexcept {
  return verb == 'd' || verb == 'o' || verb == 'x' || verb == 'X';
}

/// Writes `value` for an integer verb, in the order [sign][base prefix][digits].
char* put_integer(staging& text, char* cursor, std::int64_t value, char verb, bool alternate) {
  const bool negative = value < 0;
  // Unsigned negation stays defined for the most negative value.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);

  // A sign, a two-byte prefix and the 22 octal digits of the largest magnitude.
  constexpr std::size_t longest = 1 + 2 + 22;
  char* next = text.room(cursor, longest);
  char* const end = next + longest;
  if (negative) *next++ = '-';

  // Each verb calls to_chars with a constant base, which the compiler can then inline.
  switch (verb) {
    case 'o':
      // Octal digits begin with 0 only for zero, which then needs no second one.
      if (alternate && magnitude != 0) *next++ = '0';
      next = std::to_chars(next, end, magnitude, 8).ptr;
      break;
    case 'x':
    case 'X': {
      if (alternate) {
        *next++ = '0';
        *next++ = verb;
      }
      char* const digits_begin = next;
      next = std::to_chars(next, end, magnitude, 16).ptr;
      if (verb == 'X') {
        for (char* digit = digits_begin; digit != next; ++digit) {
          if (*digit >= 'a') *digit = static_cast<char>(*digit - 'a' + 'A');
        }
      }
      break;
    }
    default:
      next = std::to_chars(next, end, magnitude).ptr;
      break;
  }
  return next;
}

char* put_bad_verb(staging& text, char* cursor, char verb) {
  cursor = put(text, cursor, "<bad verb ");
  if (verb >= ' ' && verb <= '~') {
    cursor = put(text, cursor, verb);
  } else {
    constexpr std::string_view hex_digits = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(verb);
    cursor = put(text, cursor, "\\x");
    cursor = put(text, cursor, hex_digits[byte >> 4U]);
    cursor = put(text, cursor, hex_digits[byte & 0xFU]);
  }
  return put(text, cursor, '>');
}

const char* skip_digits(const char* next, const char* end) noexcept {
  while (next != end && is_digit(*next)) ++next;
  return next;
}

/// Writes the directive that starts at `next`, just after its '%', or the note that replaces it,
/// and returns the first byte after it. Moves `cursor` past what it wrote and the running position
/// as the directive asks.
const char* put_directive(staging& text, char*& cursor, const char* next, const char* end,
                          arg_list args, std::size_t& position) {
  if (next != end && *next == directive_mark) {
    cursor = put(text, cursor, directive_mark);
    return next + 1;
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
      const auto digit = static_cast<std::size_t>(*next - '0');
      // Saturate: an index this large is past the end of every list anyway.
      constexpr std::size_t limit = std::numeric_limits<std::size_t>::max();
      index = index > (limit - digit) / 10 ? limit : index * 10 + digit;
    }
    if (next == end || *next != ']') {
      cursor = put(text, cursor, "<bad index>");
      ++position;
      return next;
    }
    ++next;
    if (index == 0 || index > args.size()) {
      note = "<bad index>";
    } else {
      position = index - 1;
    }
  }
  if (next != end && is_digit(*next)) {
    if (note.empty()) note = "<width not supported>";
    next = skip_digits(next, end);
  }
  if (next != end && *next == '.') {
    if (note.empty()) note = "<precision not supported>";
    next = skip_digits(next + 1, end);
  }

  if (next == end) {
    cursor = put(text, cursor, note.empty() ? "<missing verb>" : note);
  } else if (const char verb = *next++; !note.empty()) {
    cursor = put(text, cursor, note);
  } else if (!is_integer_verb(verb)) {
    cursor = put_bad_verb(text, cursor, verb);
  } else if (position >= args.size()) {
    cursor = put(text, cursor, "<missing argument>");
  } else {
    cursor = put_integer(text, cursor, args[position].value(), verb, alternate);
  }
  ++position;
  return next;
}

}  // namespace

void format_to(text_buffer& out, std::string_view format, arg_list args) {
  staging text{out};
  char* cursor = text.begin();
  std::size_t position = 0;  // the running position in args
  const char* next = format.data();
  const char* const end = next + format.size();
  while (next != end) {
    // Literal runs are a few bytes long: copying while looking for the mark beats a search call.
    if (*next != directive_mark) {
      cursor = put(text, cursor, *next++);
    } else {
      next = put_directive(text, cursor, next + 1, end, args, position);
    }
  }
  text.flush(cursor);
}

}  // namespace radix::print
