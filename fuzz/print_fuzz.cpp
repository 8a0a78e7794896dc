// Coverage-guided fuzzing of format_to against an oracle written from the rules at the top of
// radix/print/print.hpp.
//
// Input encoding:
//   byte 0      bits 0-2: the number of arguments, modulo 5;
//               bit 4 + i: argument i is an int64 when set, a native integer when clear
//   then        8 bytes per argument, its value in little-endian order
//   the rest    the format string
// An input shorter than its header is skipped.
//
// For every input: formatting twice gives the same bytes, also when the text is appended after
// text already in the buffer; a format string without '%' comes back unchanged; the text is at
// most a fixed multiple of the format string's length; the text is exactly the oracle's; and the
// format read in advance, as a format_string, gives the same text.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "radix/print/print.hpp"

namespace {

using radix::print::arg;
using radix::print::text_buffer;

constexpr std::size_t max_args = 4;
constexpr std::size_t value_bytes = 8;

/// The most text one byte of a format string can give: "<missing verb>" for a lone final '%'.
constexpr std::size_t most_text_per_format_byte = 14;

/// A fuzzer input taken apart: the arguments as the facility gets them, their values as the
/// oracle widens them, and the format string.
struct fuzz_case {
  std::vector<arg> args;
  std::vector<std::int64_t> values;
  std::string_view format;
};

/// An input taken apart by the encoding above; none when it is shorter than its header.
std::optional<fuzz_case> decode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  const std::size_t count = (bytes[0] & 7U) % (max_args + 1);
  const unsigned kinds = bytes[0] >> 4U;
  if (bytes.size() < 1 + count * value_bytes) return std::nullopt;

  fuzz_case decoded;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t raw = 0;
    for (std::size_t b = 0; b < value_bytes; ++b) {
      raw |= std::uint64_t{bytes[1 + i * value_bytes + b]} << (8 * b);
    }
    const auto value = static_cast<std::int64_t>(raw);
    if ((kinds >> i) & 1U) {
      decoded.args.push_back(arg::int64(value));
      decoded.values.push_back(value);
    } else {
      const auto native = static_cast<std::intptr_t>(value);
      decoded.args.push_back(arg::native_int(native));
      decoded.values.push_back(static_cast<std::int64_t>(native));
    }
  }
  const auto rest = bytes.subspan(1 + count * value_bytes);
  decoded.format = {reinterpret_cast<const char*>(rest.data()), rest.size()};
  return decoded;
}

// The oracle. It shares no code with the facility: its own scan of the directive grammar,
// std::from_chars for the index, std::to_chars for the digits and the sign.

bool is_decimal_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

/// The text of an honoured integer directive: [sign][prefix][digits].
std::string integer_text(std::int64_t value, char verb, bool alternate) {
  const int base = verb == 'd' ? 10 : verb == 'o' ? 8 : 16;
  std::array<char, 72> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value, base);
  std::string text(digits.data(), written.ptr);
  if (verb == 'X') {
    for (char& byte : text) {
      if (byte >= 'a' && byte <= 'f') byte = static_cast<char>(byte - 'a' + 'A');
    }
  }
  const std::size_t magnitude_at = text.front() == '-' ? 1 : 0;
  if (alternate) {
    if (verb == 'o' && text[magnitude_at] != '0') text.insert(magnitude_at, "0");
    if (verb == 'x') text.insert(magnitude_at, "0x");
    if (verb == 'X') text.insert(magnitude_at, "0X");
  }
  return text;
}

/// Two lower-case hex digits for `byte`.
std::string hex_pair(unsigned char byte) {
  // 0x100 above the byte keeps its leading hex digit, zero or not, in place.
  std::array<char, 3> digits{};
  std::to_chars(digits.data(), digits.data() + digits.size(), 0x100U + byte, 16);
  return {digits[1], digits[2]};
}

std::string bad_verb_text(char verb) {
  const auto byte = static_cast<unsigned char>(verb);
  if (byte >= 0x20 && byte <= 0x7e) return std::string{"<bad verb "} + verb + '>';
  return "<bad verb \\x" + hex_pair(byte) + '>';
}

/// The text that the header's rules give for `format` with arguments of `values`.
std::string expected_text(std::string_view format, std::span<const std::int64_t> values) {
  std::string text;
  std::size_t position = 0;
  std::size_t at = 0;
  const auto next_is = [&](char byte) { return at < format.size() && format[at] == byte; };
  const auto skip_digits = [&] {
    const std::size_t from = at;
    while (at < format.size() && is_decimal_digit(format[at])) ++at;
    return at != from;
  };

  while (at < format.size()) {
    if (format[at] != '%') {
      text += format[at++];
      continue;
    }
    ++at;
    if (next_is('%')) {
      text += '%';
      ++at;
      continue;
    }

    bool alternate = false;
    while (next_is('#')) {
      alternate = true;
      ++at;
    }

    bool bad_index = false;
    if (next_is('[')) {
      ++at;
      const std::size_t digits_from = at;
      skip_digits();
      if (!next_is(']')) {
        // An unclosed index ends the directive here; the scan resumes at this byte.
        text += "<bad index>";
        ++position;
        continue;
      }
      std::uint64_t n = 0;
      const auto parsed = std::from_chars(format.data() + digits_from, format.data() + at, n);
      ++at;
      bad_index = parsed.ec != std::errc{} || n == 0 || n > values.size();
      if (!bad_index) position = static_cast<std::size_t>(n - 1);
    }

    const bool width = skip_digits();
    bool precision = false;
    if (next_is('.')) {
      precision = true;
      ++at;
      skip_digits();
    }
    const std::optional<char> verb =
        at < format.size() ? std::optional<char>{format[at++]} : std::nullopt;
    const bool integer_verb =
        verb && (*verb == 'd' || *verb == 'o' || *verb == 'x' || *verb == 'X');

    // When several notes apply, the first in the header's list is given.
    if (bad_index) {
      text += "<bad index>";
    } else if (width) {
      text += "<width not supported>";
    } else if (precision) {
      text += "<precision not supported>";
    } else if (!verb) {
      text += "<missing verb>";
    } else if (!integer_verb) {
      text += bad_verb_text(*verb);
    } else if (position >= values.size()) {
      text += "<missing argument>";
    } else {
      text += integer_text(values[position], *verb, alternate);
    }
    ++position;
  }
  return text;
}

/// Reports a broken rule on standard error and aborts, so that libFuzzer saves the input.
[[noreturn]] void fail(std::string_view what, std::string_view format, std::string_view want,
                       std::string_view got) {
  const auto show = [](std::string_view label, std::string_view bytes) {
    std::string line{label};
    line += " (" + std::to_string(bytes.size()) + " bytes): \"";
    for (const char byte : bytes) {
      const auto code = static_cast<unsigned char>(byte);
      const bool plain = code >= 0x20 && code <= 0x7e && byte != '"' && byte != '\\';
      line += plain ? std::string{byte} : "\\x" + hex_pair(code);
    }
    return line + "\"\n";
  };
  const std::string report = "print fuzz: " + std::string{what} + "\n" + show("format", format) +
                             show("want", want) + show("got", got);
  (void)std::fputs(report.c_str(), stderr);
  std::abort();
}

}  // namespace

// The entry point has the name that libFuzzer calls.
extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming)
    const std::uint8_t* data, std::size_t size) {
  const std::optional<fuzz_case> input = decode({data, size});
  if (!input) return 0;
  const std::string_view format = input->format;

  text_buffer first;
  radix::print::format_to(first, format, input->args);
  const std::string_view text = first.view();

  // A few bytes short of the inline capacity, so that most texts cross to the heap in the middle
  // of an append.
  const std::string filler(text_buffer::inline_capacity - 8, '.');
  text_buffer second;
  second.append(filler);
  radix::print::format_to(second, format, input->args);
  const std::string_view again = second.view();
  if (again.substr(0, filler.size()) != filler || again.substr(filler.size()) != text) {
    fail("the second formatting differs", format, text, again.substr(filler.size()));
  }

  if (format.find('%') == std::string_view::npos && text != format) {
    fail("text without directives changed", format, format, text);
  }
  if (text.size() > most_text_per_format_byte * format.size()) {
    fail("text too long for its format string", format, {}, text);
  }
  const std::string want = expected_text(format, input->values);
  if (text != want) fail("text differs from the rules", format, want, text);

  // The same format read in advance, into a fresh buffer and into one with little room left.
  const radix::print::format_string read_in_advance{format};
  text_buffer planned;
  radix::print::format_to(planned, read_in_advance, input->args);
  if (planned.view() != text)
    fail("the format read in advance differs", format, text, planned.view());
  text_buffer crowded;
  crowded.append(filler);
  radix::print::format_to(crowded, read_in_advance, input->args);
  if (crowded.view().substr(filler.size()) != text) {
    fail("the format read in advance differs with little room", format, text,
         crowded.view().substr(filler.size()));
  }
  return 0;
}
