#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "radix/print/directive.hpp"
#include "radix/print/print.hpp"

namespace radix::print {
namespace {

using namespace std::string_view_literals;
using namespace directive_reading;

constexpr std::string_view bad_index_note = "<bad index>"sv;
constexpr std::string_view width_note = "<width not supported>"sv;
constexpr std::string_view precision_note = "<precision not supported>"sv;
constexpr std::string_view missing_verb_note = "<missing verb>"sv;
constexpr std::string_view missing_argument_note = "<missing argument>"sv;
/// The longest form of the bad-verb note.
constexpr std::string_view bad_verb_note = R"(<bad verb \xNN>)"sv;

/// The most text one piece writes: a literal byte, or a directive or the note that replaces it.
constexpr std::size_t longest_piece =
    std::max({longest_integer, bad_index_note.size(), width_note.size(), precision_note.size(),
              missing_verb_note.size(), missing_argument_note.size(), bad_verb_note.size()});

// The writers below are handed room for `longest_piece` bytes at `cursor` and return the end of
// what they wrote.

char* put(char* cursor, std::string_view bytes) noexcept {
  return std::copy(bytes.begin(), bytes.end(), cursor);
}

/// The magnitude of `value`. Unsigned negation stays defined for the most negative value.
constexpr std::uint64_t magnitude_of(std::int64_t value) noexcept {
  const auto bits = static_cast<std::uint64_t>(value);
  return value < 0 ? 0 - bits : bits;
}

/// Writes the sign of `value` and the base prefix, if asked for: what comes before the digits.
char* put_sign_and_prefix(char* cursor, std::int64_t value, integer_form form,
                          bool alternate) noexcept {
  if (value < 0) *cursor++ = '-';
  if (!alternate) return cursor;
  switch (form) {
    case integer_form::octal:
      // Octal digits begin with 0 only for zero, which then needs no second one.
      if (value != 0) *cursor++ = '0';
      break;
    case integer_form::hex_lower:
      *cursor++ = '0';
      *cursor++ = 'x';
      break;
    case integer_form::hex_upper:
      *cursor++ = '0';
      *cursor++ = 'X';
      break;
    default:
      break;
  }
  return cursor;
}

void hex_digits_to_upper(char* first, const char* last) noexcept {
  for (; first != last; ++first) {
    if (*first >= 'a') *first = static_cast<char>(*first - 'a' + 'A');
  }
}

/// Writes the digits of `magnitude` in `form`.
char* put_digits(char* cursor, std::uint64_t magnitude, integer_form form) noexcept {
  char* const end = cursor + longest_integer;
  // Each form calls to_chars with a constant base, which the compiler can then inline.
  switch (form) {
    case integer_form::octal:
      return std::to_chars(cursor, end, magnitude, 8).ptr;
    case integer_form::hex_lower:
      return std::to_chars(cursor, end, magnitude, 16).ptr;
    case integer_form::hex_upper: {
      char* const digits_end = std::to_chars(cursor, end, magnitude, 16).ptr;
      hex_digits_to_upper(cursor, digits_end);
      return digits_end;
    }
    default:
      // Most values fit in 32 bits, whose division by 100 for each pair of digits is cheaper.
      if (magnitude <= std::numeric_limits<std::uint32_t>::max()) {
        return std::to_chars(cursor, end, static_cast<std::uint32_t>(magnitude)).ptr;
      }
      return std::to_chars(cursor, end, magnitude).ptr;
  }
}

/// Writes `value` in `form`, in the order [sign][base prefix][digits].
char* put_integer(char* cursor, std::int64_t value, integer_form form, bool alternate) noexcept {
  cursor = put_sign_and_prefix(cursor, value, form, alternate);
  return put_digits(cursor, magnitude_of(value), form);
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

/// Writes what a directive that is not an integer writes: the '%' of "%%", or its note.
[[gnu::cold]] char* put_other_text(char* cursor, const directive& found) noexcept {
  switch (found.text) {
    case directive_text::percent_sign:
      *cursor++ = directive_mark;
      return cursor;
    case directive_text::bad_index_note:
      return put(cursor, bad_index_note);
    case directive_text::width_note:
      return put(cursor, width_note);
    case directive_text::precision_note:
      return put(cursor, precision_note);
    case directive_text::missing_verb_note:
      return put(cursor, missing_verb_note);
    case directive_text::bad_verb_note:
      return put_bad_verb(cursor, found.verb);
    case directive_text::missing_argument_note:
      return put(cursor, missing_argument_note);
    case directive_text::integer:
      break;
  }
  return cursor;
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
      if (found.after == nullptr) found = read_directive(next + 1, end, args.size(), position);
      if (found.text == directive_text::integer) {
        cursor = put_integer(cursor, args[found.element].value(), found.form, found.alternate);
        position = found.element + 1;
      } else {
        cursor = put_other_text(cursor, found);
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

void format_to(text_buffer& out, const format_string& format, arg_list args) {
  // Every step of a plan is honoured once the list holds the elements it takes. Any other list,
  // or too little room for the steps and a whole literal copy past them, is left to the reading at
  // run time, which writes notes and grows the buffer.
  if (!format.planned() || args.size() < format.required_args_ ||
      out.capacity_ - out.size_ < format.longest_text_ + format_string::literal_capacity) {
    format_to(out, format.text(), args);
    return;
  }
  char* cursor = out.data_ + out.size_;
  // The digits of the last integer written, for a step that shows the same ones again; none yet.
  const char* digits = cursor;
  std::size_t digit_count = 0;
  for (const format_string::step& step : std::span{format.steps_}.first(format.step_count_)) {
    if (step.form != integer_form::none) {
      const std::int64_t value = args[step.element].value();
      cursor = put_sign_and_prefix(cursor, value, step.form, step.alternate);
      if (step.digits == format_string::digits_from::conversion) {
        char* const digits_end = put_digits(cursor, magnitude_of(value), step.form);
        digit_count = static_cast<std::size_t>(digits_end - cursor);
      } else {
        // Byte by byte: a wider load of bytes stored one at a time just before would wait for
        // them to leave the store buffer.
        for (std::size_t i = 0; i < digit_count; ++i) cursor[i] = digits[i];
        if (step.digits == format_string::digits_from::previous_in_upper_case) {
          hex_digits_to_upper(cursor, cursor + digit_count);
        }
      }
      digits = cursor;
      cursor += digit_count;
    }
    // Every literal byte a step holds in one copy, then the cursor moves past those it uses.
    std::memcpy(cursor, step.literal.data(), step.literal.size());
    cursor += step.literal_size;
  }
  out.size_ = static_cast<std::size_t>(cursor - out.data_);
}

}  // namespace radix::print
