#pragma once

// Formatted print: turns a format string and a list of typed integer arguments into text, and
// hands that text to an output stream in one write request.
//
// A format string is copied byte for byte, except for directives. A directive is
//
//     %  [flags]  [index]  verb
//
// flags  zero or more '#', asking for the alternate form. Flags belong to their own directive.
// index  "[n]", n in decimal and counted from 1: the directive takes element n of the list.
// verb   d  signed decimal;          '#' changes nothing
//        o  octal;                 with '#', one leading 0 unless the digits already start with 0
//        x  hexadecimal, a to f;   with '#', 0x in front of the digits
//        X  hexadecimal, A to F;   with '#', 0X in front of the digits
// "%%" writes one '%' and takes no argument.
//
// Argument choice: a running position starts at the first element. A directive without an index
// takes the element at the running position; [n] first moves the running position to element n.
// After every directive, honoured or not, the running position moves one element on. Elements
// that no directive takes are not remarked on.
//
// Numbers: a native integer is widened with its sign to 64 bits, so both kinds of argument give
// the same text. Digits carry no leading zeros, and zero is the single digit 0. A negative value
// is a minus sign, then the alternate-form prefix if asked for, then the digits of its magnitude,
// in every base: -0x1, -01, and the most negative 64-bit value is exact. '#' treats zero like any
// other value: 0 in octal, 0x0 in hexadecimal.
//
// A directive that cannot be honoured is replaced by a short note, and formatting goes on. Where
// several apply, the first in this list is written:
//
//     <bad index>                 [n] with n = 0, n past the list, no digits, or no closing ']'
//     <width not supported>       digits after the flags and index
//     <precision not supported>   a '.' after the flags and index
//     <missing verb>              the format string ends inside the directive
//     <bad verb c>                any other verb; a byte outside printable ASCII shows as \xNN,
//                                 in lower-case hexadecimal
//     <missing argument>          the running position is past the end of the list
//
// An unclosed index ends its directive at the first byte that is neither a digit nor ']', and
// formatting resumes at that byte; every other note replaces the directive through its verb,
// which is the one byte after the flags, index, width and precision ("%5[1]d" reads '[' as its
// verb and goes on with "1]d").
//
// A format string that is a constant of the program can be handed over as a `format_string`,
// which reads it when the program is compiled; the text is the same either way.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "radix/platform/output.hpp"
#include "radix/print/directive.hpp"

namespace radix::print {

/// The kinds of value an argument can carry.
enum class arg_kind : std::uint8_t {
  native_int,  // the target's word-sized signed integer
  int64,       // a signed 64-bit integer
};

/// A formatting argument: its own copy of a value, tagged with the value's kind.
///
/// The tag is kept even where the two C++ types coincide, so that the list always says what the
/// caller handed over.
class arg {
 public:
  [[nodiscard]] static constexpr arg native_int(std::intptr_t value) noexcept {
    return {arg_kind::native_int, value};
  }
  [[nodiscard]] static constexpr arg int64(std::int64_t value) noexcept {
    return {arg_kind::int64, value};
  }

  [[nodiscard]] constexpr arg_kind kind() const noexcept { return kind_; }
  /// The value, widened with its sign to 64 bits.
  [[nodiscard]] constexpr std::int64_t value() const noexcept { return value_; }

 private:
  constexpr arg(arg_kind kind, std::int64_t value) noexcept : kind_(kind), value_(value) {}

  arg_kind kind_;
  std::int64_t value_;
};

/// An argument list, borrowed for the length of one call.
using arg_list = std::span<const arg>;

class format_string;

/// Text under construction: inline storage for a line, the heap only for text that outgrows it.
class text_buffer {
 public:
  static constexpr std::size_t inline_capacity = 256;

  text_buffer() = default;
  text_buffer(const text_buffer&) = delete;
  text_buffer& operator=(const text_buffer&) = delete;
  ~text_buffer() = default;

  // Defined here so that the common case, room to spare, costs the caller a compare and a copy.
  void append(std::string_view bytes) {
    if (bytes.size() > capacity_ - size_) grow(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data_ + size_);
    size_ += bytes.size();
  }
  void push_back(char byte) {
    if (size_ == capacity_) grow(1);
    data_[size_++] = byte;
  }

  [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool on_heap() const noexcept { return !heap_.empty(); }

 private:
  // The facility writes straight into the storage: it checks room once per piece of text, not
  // once per byte, and never asks for more room than the text needs.
  friend void format_to(text_buffer& out, std::string_view format, arg_list args);
  friend void format_to(text_buffer& out, const format_string& format, arg_list args);

  /// Moves the text to a larger heap block with room for `more` bytes after it.
  void grow(std::size_t more);

  std::array<char, inline_capacity> inline_;
  std::vector<char> heap_;       // holds all of the text once it has outgrown inline_
  char* data_ = inline_.data();  // inline_ or heap_
  std::size_t size_ = 0;
  std::size_t capacity_ = inline_capacity;
};

/// A format string read in advance: declared constexpr, it is read when the program is compiled.
///
/// The reading splits it into steps, each the integer of one directive and the literal bytes that
/// follow it, so that a call only carries the steps out instead of reading the format again; an
/// integer that shows the digits of the one before it copies them. A format with a directive that
/// is replaced by a note, or one too large for a plan, keeps no plan; it is read at every call
/// like any other, and so is a format handed a list that lacks an element it takes. The text is
/// the same either way. The format's bytes are borrowed, like a std::string_view's.
class format_string {
 public:
  constexpr explicit format_string(std::string_view text) : text_{text} { plan(); }

  [[nodiscard]] constexpr std::string_view text() const noexcept { return text_; }
  /// Whether calls carry out steps read in advance, for any list that has the elements they take.
  [[nodiscard]] constexpr bool planned() const noexcept { return planned_; }

 private:
  friend void format_to(text_buffer& out, const format_string& format, arg_list args);

  /// The integer of one directive unless `form` is none, then up to `literal_capacity` literal
  /// bytes of the format. A longer run of literal bytes takes several steps.
  static constexpr std::size_t literal_capacity = 8;
  /// Where an integer's digits come from: its own conversion, or a copy of the previous
  /// integer's, which shows the same element in the same base.
  enum class digits_from : std::uint8_t { conversion, previous, previous_in_upper_case };
  struct step {
    directive_reading::integer_form form = directive_reading::integer_form::none;
    bool alternate = false;
    std::uint8_t element = 0;
    digits_from digits = digits_from::conversion;
    std::uint8_t literal_size = 0;
    std::array<char, literal_capacity> literal{};
  };

  // A plan holds a format of ordinary size: a few directives, a little text, indexes into a short
  // list.
  static constexpr std::size_t max_steps = 16;
  static constexpr std::size_t max_elements = 255;

  constexpr void plan() noexcept {
    using namespace directive_reading;
    const char* const end = text_.data() + text_.size();
    const char* literal = text_.data();
    std::size_t position = 0;
    for (const char* next = literal; next != end;) {
      if (*next != directive_mark) {
        ++next;
        continue;
      }
      const directive found = read_directive(next + 1, end, max_elements, position);
      if (found.text == directive_text::percent_sign) {
        // The second '%' is copied as the first byte of the next run.
        if (!add_literal(literal, next)) return;
        literal = next + 1;
      } else if (found.text == directive_text::integer) {
        if (!add_literal(literal, next) || !add_integer(found)) return;
        position = found.element + 1;
        literal = found.after;
      } else {
        return;
      }
      next = found.after;
    }
    if (!add_literal(literal, end)) return;
    planned_ = true;
  }

  /// Adds the literal bytes [begin, end) to the last step, and to new ones once it is full.
  constexpr bool add_literal(const char* begin, const char* end) noexcept {
    while (begin != end) {
      if (step_count_ == 0 || steps_[step_count_ - 1].literal_size == literal_capacity) {
        if (step_count_ == max_steps) return false;
        ++step_count_;
      }
      step& last = steps_[step_count_ - 1];
      const std::size_t size =
          std::min(static_cast<std::size_t>(end - begin), literal_capacity - last.literal_size);
      std::copy_n(begin, size, last.literal.begin() + last.literal_size);
      last.literal_size = static_cast<std::uint8_t>(last.literal_size + size);
      longest_text_ += size;
      begin += size;
    }
    return true;
  }

  /// Adds a step for the integer `found`.
  constexpr bool add_integer(const directive_reading::directive& found) noexcept {
    if (step_count_ == max_steps) return false;
    step& added = steps_[step_count_++];
    added.form = found.form;
    added.alternate = found.alternate;
    added.element = static_cast<std::uint8_t>(found.element);
    added.digits = digits_for(added);
    last_integer_ = added;
    longest_text_ += directive_reading::longest_integer;
    required_args_ = std::max(required_args_, found.element + 1);
    return true;
  }

  /// Where the digits of `integer` come from, following the last integer step.
  [[nodiscard]] constexpr digits_from digits_for(const step& integer) const noexcept {
    using enum directive_reading::integer_form;
    if (last_integer_.form == none || last_integer_.element != integer.element) {
      return digits_from::conversion;
    }
    if (last_integer_.form == integer.form) return digits_from::previous;
    if (last_integer_.form == hex_lower && integer.form == hex_upper) {
      return digits_from::previous_in_upper_case;
    }
    return digits_from::conversion;
  }

  std::string_view text_;
  std::array<step, max_steps> steps_{};
  step last_integer_{};  // while reading: the last step that writes an integer
  std::size_t step_count_ = 0;
  std::size_t required_args_ = 0;  // the elements that the steps take
  std::size_t longest_text_ = 0;   // the most text that the steps write, at their length
  bool planned_ = false;
};

/// Appends the text of `format` with `args` to `out`.
void format_to(text_buffer& out, std::string_view format, arg_list args);
void format_to(text_buffer& out, const format_string& format, arg_list args);

/// Formats the whole text in memory, then hands it to `out` in one write request.
///
/// Returns the count and the error exactly as the stream's write reports them.
[[nodiscard]] platform::write_result print(const platform::output_stream& out,
                                           std::string_view format, arg_list args);

[[nodiscard]] platform::write_result print(const platform::output_stream& out,
                                           const format_string& format, arg_list args);

/// Formatted print to standard output.
[[nodiscard]] platform::write_result print(std::string_view format, arg_list args);
[[nodiscard]] platform::write_result print(const format_string& format, arg_list args);

}  // namespace radix::print
