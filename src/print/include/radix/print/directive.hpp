#pragma once

// How a directive is read: the grammar of print.hpp, shared by formatting at run time and by the
// reading of constant format strings when the program is compiled. Nothing here writes text.

#include <array>
#include <cstddef>
#include <cstdint>

namespace radix::print::directive_reading {

constexpr char directive_mark = '%';
constexpr char alternate_flag = '#';

/// A sign, a two-byte prefix and the 22 octal digits of the largest magnitude.
constexpr std::size_t longest_integer = 1 + 2 + 22;

/// What an integer verb asks for: the base of its digits, and their case in hexadecimal.
enum class integer_form : std::uint8_t { none, decimal, octal, hex_lower, hex_upper };

/// Every byte's form as a verb, so that telling a verb costs one load.
constexpr std::array<integer_form, 256> integer_forms = [] {
  std::array<integer_form, 256> forms{};
  forms['d'] = integer_form::decimal;
  forms['o'] = integer_form::octal;
  forms['x'] = integer_form::hex_lower;
  forms['X'] = integer_form::hex_upper;
  return forms;
}();

constexpr integer_form form_of(char verb) noexcept {
  return integer_forms[static_cast<unsigned char>(verb)];
}

constexpr bool is_digit(char byte) noexcept {
  return byte >= '0' && byte <= '9';
}

/// What a directive writes in place of itself.
enum class directive_text : std::uint8_t {
  integer,
  percent_sign,
  bad_index_note,
  width_note,
  precision_note,
  missing_verb_note,
  bad_verb_note,
  missing_argument_note,
};

/// A directive as read from the format.
struct directive {
  const char* after = nullptr;  // the first format byte after it
  directive_text text = directive_text::integer;
  integer_form form = integer_form::none;  // for an integer
  bool alternate = false;                  // for an integer
  std::size_t element = 0;                 // for an integer: the argument it takes
  char verb = 0;                           // for the bad-verb note: the byte it shows
};

/// The longest of the common shapes below, "#[n]v".
constexpr std::ptrdiff_t longest_common_directive = 5;

/// Reads the directive at `next`, just after its '%', if it is an integer in one of the shapes in
/// common use: the verb alone or after '#', each with or without an index of one digit that is in
/// the list. For any other directive, and for one within the last few bytes of the format,
/// `after` is nullptr.
constexpr directive read_common_directive(const char* next, const char* end, std::size_t arg_count,
                                          std::size_t position) noexcept {
  // With room for the longest shape, no byte read below needs its own bounds check.
  if (end - next < longest_common_directive) return {};
  const bool alternate = *next == alternate_flag;
  if (alternate) ++next;
  std::size_t element = position;
  if (*next == '[') {
    // The digit 1 to 9 gives the elements 0 to 8; every other byte wraps past them.
    const auto index = static_cast<unsigned char>(static_cast<unsigned char>(next[1]) - '1');
    if (index > 8 || next[2] != ']') return {};
    element = index;
    next += 3;
  }
  const integer_form form = form_of(*next);
  if (form == integer_form::none || element >= arg_count) return {};
  return {.after = next + 1, .form = form, .alternate = alternate, .element = element};
}

constexpr const char* skip_digits(const char* next, const char* end) noexcept {
  while (next != end && is_digit(*next)) ++next;
  return next;
}

/// Reads the directive at `next`, just after its '%', by the whole grammar, for a list of
/// `arg_count` elements. Moves the running position on past a directive that writes a note; for an
/// integer that is left to the caller, as the common shapes above cannot move it.
///
/// Marked cold: kept out of the formatting loop, it leaves that loop its registers.
[[gnu::cold]] constexpr directive read_directive(const char* next, const char* end,
                                                 std::size_t arg_count,
                                                 std::size_t& position) noexcept {
  if (next != end && *next == directive_mark) {
    return {.after = next + 1, .text = directive_text::percent_sign};
  }

  bool alternate = false;
  while (next != end && *next == alternate_flag) {
    alternate = true;
    ++next;
  }

  // The first problem found names the note: the index, then a width, then a precision.
  auto note = directive_text::integer;
  if (next != end && *next == '[') {
    std::size_t index = 0;
    for (++next; next != end && is_digit(*next); ++next) {
      // An index past the list stays past it: it is no longer multiplied, and cannot overflow.
      if (index <= arg_count) index = index * 10 + static_cast<std::size_t>(*next - '0');
    }
    if (next == end || *next != ']') {
      ++position;
      return {.after = next, .text = directive_text::bad_index_note};
    }
    ++next;
    if (index == 0 || index > arg_count) {
      note = directive_text::bad_index_note;
    } else {
      position = index - 1;
    }
  }
  if (next != end && is_digit(*next)) {
    if (note == directive_text::integer) note = directive_text::width_note;
    next = skip_digits(next, end);
  }
  if (next != end && *next == '.') {
    if (note == directive_text::integer) note = directive_text::precision_note;
    next = skip_digits(next + 1, end);
  }

  if (next == end) {
    ++position;
    return {.after = next,
            .text = note == directive_text::integer ? directive_text::missing_verb_note : note};
  }
  const char verb = *next++;
  const integer_form form = form_of(verb);
  if (note == directive_text::integer) {
    if (form == integer_form::none) {
      note = directive_text::bad_verb_note;
    } else if (position >= arg_count) {
      note = directive_text::missing_argument_note;
    } else {
      return {.after = next, .form = form, .alternate = alternate, .element = position};
    }
  }
  ++position;
  return {.after = next, .text = note, .verb = verb};
}

}  // namespace radix::print::directive_reading
