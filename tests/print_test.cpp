/*
 * Checks the text that format_to produces from a format and a list of integer arguments, for
 * formats read at run time and for formats read as constant expressions. Most tests are tables
 * whose rows pass through expect_rows, which calls the local format helper and compares the result
 * with literal text. That makes the run-time path the reference: the FormatString tests compare
 * the output of a constant format with what the same helper gives. Two tests near the end push a
 * text_buffer past its inline capacity and check that the text survives the move to the heap.
 */
#include "radix/print/print.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace radix::print {
namespace {

using namespace std::string_view_literals;

// Its magnitude, 2^63, does not fit in a positive int64, so code that negates the value before
// taking digits would overflow. The rows that use it cover that case.
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

// A fresh buffer for each call keeps the text of one row out of the next. The result is copied
// into a string because the buffer ends with the call.
std::string format(std::string_view format_string, const std::vector<arg>& args) {
  text_buffer out;
  format_to(out, format_string, args);
  return std::string{out.view()};
}

// The two views do not own their text, so rows use literals, which outlive the table.
// LongTextIsWhole builds its strings at run time and calls format directly instead.
struct format_case {
  // Set from __LINE__ in the row itself, because a failure would otherwise point only at the
  // shared expectation in expect_rows.
  int line;
  std::string_view format;
  std::vector<arg> args;
  std::string_view want;
};

// Uses EXPECT rather than ASSERT, so one failing row does not hide the results of the rows after
// it.
void expect_rows(const std::vector<format_case>& rows) {
  for (const format_case& row : rows) {
    SCOPED_TRACE(testing::Message() << "row at line " << row.line << ": \"" << row.format << '"');
    EXPECT_EQ(format(row.format, row.args), row.want);
  }
}

// 438 is 6*64 + 6*8 + 6, hence octal 666, and 2748 is 10*256 + 11*16 + 12, hence abc. One argument
// is enough for the whole line because %[1] goes back to the first element.
TEST(Format, ProgramLinesByteForByte) {
  expect_rows({
      {__LINE__, "%d %[1]o %#[1]o\n", {arg::native_int(438)}, "438 666 0666\n"},
      {__LINE__, "%d %[1]x %#[1]x %#[1]X\n", {arg::int64(2748)}, "2748 abc 0xabc 0XABC\n"},
  });
}

// The alternate form adds 0, 0x or 0X and leaves %d alone; repeating the flag, as in %##o, adds
// nothing more. The value 0x1234567890 needs more than 32 bits, so its row would also show a
// truncated argument.
TEST(Format, VerbsWithAndWithoutAlternateForm) {
  expect_rows({
      {__LINE__, "%d", {arg::int64(2748)}, "2748"},
      {__LINE__, "%#d", {arg::int64(2748)}, "2748"},
      {__LINE__, "%o", {arg::int64(8)}, "10"},
      {__LINE__, "%#o", {arg::int64(8)}, "010"},
      {__LINE__, "%##o", {arg::int64(8)}, "010"},
      {__LINE__, "%x", {arg::int64(0xbeef)}, "beef"},
      {__LINE__, "%#x", {arg::int64(0xbeef)}, "0xbeef"},
      {__LINE__, "%X", {arg::int64(0xbeef)}, "BEEF"},
      {__LINE__, "%#X", {arg::int64(0xbeef)}, "0XBEEF"},
      {__LINE__, "%X", {arg::int64(0x1234567890)}, "1234567890"},
  });
}

// The # of the first directive must not carry over: 8 gives 010 with the flag and then plain 10
// without it.
TEST(Format, FlagsBelongToTheirOwnDirective) {
  expect_rows({
      {__LINE__, "%#o %[1]o", {arg::int64(8)}, "010 10"},
      {__LINE__, "%#x %[1]X", {arg::int64(255)}, "0xff FF"},
  });
}

// The sign comes before the prefix, so -2748 gives -0xabc. Zero in %#o stays a single 0, while %#x
// still writes 0x0. In octal, int64_max is 21 sevens and the magnitude of int64_min is a 1 with 21
// zeros, each after the prefix 0.
TEST(Format, ZeroNegativesAndTheEndsOfTheRange) {
  expect_rows({
      {__LINE__, "%d %[1]o %#[1]o %#[1]x %#[1]X", {arg::int64(0)}, "0 0 0 0x0 0X0"},
      {__LINE__, "%d %[1]o %#[1]o %[1]x %#[1]X", {arg::int64(-1)}, "-1 -1 -01 -1 -0X1"},
      {__LINE__, "%#x", {arg::int64(-2748)}, "-0xabc"},
      {__LINE__, "%d", {arg::int64(int64_max)}, "9223372036854775807"},
      {__LINE__, "%#o", {arg::int64(int64_max)}, "0777777777777777777777"},
      {__LINE__, "%#x", {arg::int64(int64_max)}, "0x7fffffffffffffff"},
      {__LINE__, "%d", {arg::int64(int64_min)}, "-9223372036854775808"},
      {__LINE__, "%#o", {arg::int64(int64_min)}, "-01000000000000000000000"},
      {__LINE__, "%#X", {arg::int64(int64_min)}, "-0X8000000000000000"},
  });
}

TEST(Format, NativeIntegerIsWidenedWithItsSign) {
  // The smallest intptr_t depends on the pointer width of the platform, so the expected text is
  // computed instead of written out.
  constexpr std::intptr_t native_min = std::numeric_limits<std::intptr_t>::min();
  const std::string want = std::to_string(static_cast<long long>(native_min));
  EXPECT_EQ(format("%d", {arg::native_int(native_min)}), want);
  EXPECT_EQ(format("%x", {arg::native_int(-255)}), "-ff");
  EXPECT_EQ(format("%x %[2]x", {arg::native_int(-255), arg::int64(-255)}), "-ff -ff");
}

// Where intptr_t and int64_t are the same type, the value cannot tell the two kinds apart, so the
// kind has to follow from the factory function that was called.
TEST(Arg, KindIsKeptEvenWhereTheTypesCoincide) {
  EXPECT_EQ(arg::native_int(1).kind(), arg_kind::native_int);
  EXPECT_EQ(arg::int64(1).kind(), arg_kind::int64);
  EXPECT_EQ(arg::native_int(-5).value(), -5);
}

// A directive without an index takes the element after the one taken last. In "%[3]d %[1]d %d" the
// indexes take 3 and 1, so the plain %d continues with element 2. Leading zeros in an index do not
// count: 002 is 2.
TEST(Format, IndexMovesTheRunningPosition) {
  const std::vector args{arg::int64(1), arg::int64(2), arg::int64(3)};
  expect_rows({
      {__LINE__, "%d %d %d", args, "1 2 3"},
      {__LINE__, "%[2]d %d", args, "2 3"},
      {__LINE__, "%[3]d %[1]d %d", args, "3 1 2"},
      {__LINE__, "%[1]d %[1]d %d %d", args, "1 1 2 3"},
      {__LINE__, "%[002]d", args, "2"},
      // An index makes no note of the elements that no directive takes.
      {__LINE__, "%[2]d", args, "2"},
      {__LINE__, "", args, ""},
  });
}

// The sv suffix matters in the row with an embedded null: a view made from a plain literal would
// stop at the \0 and the rest would go untested. "%%%d%%" reads as an escaped percent, a directive
// and another escaped percent.
TEST(Format, TextOutsideDirectivesIsCopied) {
  expect_rows({
      {__LINE__, "no directives\n", {}, "no directives\n"},
      {__LINE__, "100%% sure", {}, "100% sure"},
      {__LINE__, "%%%d%%", {arg::int64(5)}, "%5%"},
      {__LINE__, "a\0b%db"sv, {arg::int64(7)}, "a\0b7b"sv},
      {__LINE__, "[1]x]", {}, "[1]x]"},
  });
}

// A refused directive leaves one note, for the first problem met: "%[9]5.1q" reports only its
// index, and "%4.2d" only its width. The note normally replaces the directive up to and including
// its verb, so "%5d." keeps just the full stop. A malformed index ends earlier, which is why
// "%[1x." keeps the x. The long run of nines must give a bad index too, not wrap round to a valid
// one. Verb bytes that cannot be printed appear as \x and two hexadecimal digits.
TEST(Format, DirectivesThatCannotBeHonouredLeaveANote) {
  const std::vector one{arg::int64(7)};
  expect_rows({
      {__LINE__, "%d %d.", one, "7 <missing argument>."},
      {__LINE__, "%d", {}, "<missing argument>"},
      {__LINE__, "%[0]d.", one, "<bad index>."},
      {__LINE__, "%[2]d.", one, "<bad index>."},
      {__LINE__, "%[]d.", one, "<bad index>."},
      {__LINE__, "%[99999999999999999999999999]d.", one, "<bad index>."},
      {__LINE__, "%[1x.", one, "<bad index>x."},
      {__LINE__, "%[", one, "<bad index>"},
      {__LINE__, "%[1", one, "<bad index>"},
      {__LINE__, "%5d.", one, "<width not supported>."},
      {__LINE__, "%#[1]05x.", one, "<width not supported>."},
      {__LINE__, "%.3d.", one, "<precision not supported>."},
      {__LINE__, "%.d.", one, "<precision not supported>."},
      {__LINE__, "%4.2d.", one, "<width not supported>."},
      {__LINE__, "%5[1]d", one, "<width not supported>1]d"},
      {__LINE__, "%[9]5.1q", one, "<bad index>"},
      {__LINE__, "%", one, "<missing verb>"},
      {__LINE__, "%#", one, "<missing verb>"},
      {__LINE__, "%[1]", one, "<missing verb>"},
      {__LINE__, "%5", one, "<width not supported>"},
      {__LINE__, "%s.", one, "<bad verb s>."},
      {__LINE__, "%-d", one, "<bad verb ->d"},
      {__LINE__, "%#%", one, "<bad verb %>"},
      {__LINE__, "%[1]#o", one, "<bad verb #>o"},
      {__LINE__, "%\n", one, "<bad verb \\x0a>"},
      {__LINE__, "%\xff", one, "<bad verb \\xff>"},
      {__LINE__, "%\0"sv, one, "<bad verb \\x00>"},
  });
}

// A refused directive still uses up its turn: after "%s" the next %d prints element 2, not 1. An
// index out of range moves on by one in the same way, so "%[9]d %d" also ends with 2.
TEST(Format, ANoteStillMovesTheRunningPosition) {
  const std::vector args{arg::int64(1), arg::int64(2), arg::int64(3)};
  expect_rows({
      {__LINE__, "%s %d", args, "<bad verb s> 2"},
      {__LINE__, "%[9]d %d", args, "<bad index> 2"},
      {__LINE__, "%[3]5d %[1]d %d", args, "<width not supported> 1 2"},
  });
}

// A format read when the program is compiled must give the text of the same format read at run
// time, for every list: one with the elements its steps take, and one that lacks some.
struct constant_format_case {
  int line;
  format_string format;
  // What planned() must answer. Rows with notes, with an index of 256, or with too many steps or
  // too much text expect false; an index of 12 still expects true.
  bool planned;
};

// Being constexpr, the table makes the compiler read these formats, so one that cannot be read in
// a constant expression breaks the build instead of a test.
constexpr std::array constant_formats{
    constant_format_case{__LINE__, format_string{"%d %[1]o %#[1]o\n"sv}, true},
    constant_format_case{__LINE__, format_string{"%d %[1]x %#[1]x %#[1]X\n"sv}, true},
    constant_format_case{__LINE__, format_string{""sv}, true},
    constant_format_case{__LINE__, format_string{"only literal text, longer than one step\n"sv},
                         true},
    constant_format_case{__LINE__, format_string{"100%% sure, %d%%%%"sv}, true},
    constant_format_case{__LINE__, format_string{"%%%d%%"sv}, true},
    constant_format_case{__LINE__, format_string{"a\0b%db"sv}, true},
    // The same digits again, in every pairing of forms and cases.
    constant_format_case{__LINE__, format_string{"%x %X %x %#X %#x"sv}, true},
    constant_format_case{__LINE__, format_string{"%o %#[1]o %#[1]o %[1]d %[1]d %[2]d"sv}, true},
    constant_format_case{__LINE__, format_string{"%[2]x %[1]X %[2]X"sv}, true},
    // Indexes that a short list lacks, and an index past a one-digit one.
    constant_format_case{__LINE__, format_string{"%[3]d %d %d"sv}, true},
    constant_format_case{__LINE__, format_string{"%d %d %d %d"sv}, true},
    constant_format_case{__LINE__, format_string{"%[12]d"sv}, true},
    constant_format_case{__LINE__, format_string{"%#[0003]x|"sv}, true},
    // Directives with notes are read at every call.
    constant_format_case{__LINE__, format_string{"%d %s"sv}, false},
    constant_format_case{__LINE__, format_string{"%5d"sv}, false},
    constant_format_case{__LINE__, format_string{"%.d"sv}, false},
    constant_format_case{__LINE__, format_string{"%[0]d"sv}, false},
    constant_format_case{__LINE__, format_string{"%[1x"sv}, false},
    constant_format_case{__LINE__, format_string{"%d%"sv}, false},
    constant_format_case{__LINE__, format_string{"%[256]d"sv}, false},
    // Formats too large for a plan.
    constant_format_case{__LINE__, format_string{"%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d"sv}, false},
    constant_format_case{
        __LINE__,
        format_string{"%d: a run of literal text of more than a hundred and twenty-eight bytes, "
                      "which is more than all the steps of a plan hold together. %d"sv},
        false},
};

TEST(FormatString, GivesTheTextOfTheFormatReadAtRunTime) {
  // The lists hold zero, one and three elements, so a format such as "%d %d %d %d" runs short with
  // all of them, while "%d %[1]o %#[1]o" lacks an element only with the empty one.
  const std::vector<std::vector<arg>> lists{
      {},
      {arg::native_int(438)},
      {arg::int64(0), arg::int64(-1), arg::int64(2748)},
      {arg::int64(int64_min), arg::int64(int64_max), arg::native_int(-0xabc)},
  };
  for (const constant_format_case& row : constant_formats) {
    SCOPED_TRACE(testing::Message()
                 << "row at line " << row.line << ": \"" << row.format.text() << '"');
    // Checked apart from the text, because a plan that was silently not made could still give the
    // right output.
    EXPECT_EQ(row.format.planned(), row.planned);
    for (const std::vector<arg>& args : lists) {
      text_buffer out;
      format_to(out, row.format, args);
      EXPECT_EQ(out.view(), format(row.format.text(), args)) << args.size() << " elements";
    }
  }
}

TEST(FormatString, WithLittleRoomLeftGrowsTheBufferLikeAnyFormat) {
  constexpr format_string hex_line{"%d %[1]x %#[1]x %#[1]X\n"sv};
  // Leaves 30 inline bytes free, while the line needs 79: 20 for the decimal, 17 for the plain
  // hexadecimal, 19 for each prefixed form, three spaces and a line feed. The room therefore runs
  // out inside the second directive.
  const std::string filler(text_buffer::inline_capacity - 30, '.');
  const std::vector args{arg::int64(int64_min)};
  const std::string want = filler + format(hex_line.text(), args);
  // Guards the premise: if the whole text fitted inline, the rest of the test would show nothing
  // about growth.
  ASSERT_GT(want.size(), text_buffer::inline_capacity);

  text_buffer out;
  out.append(filler);
  format_to(out, hex_line, args);
  EXPECT_EQ(out.view(), want);
  EXPECT_TRUE(out.on_heap());
}

// The capacity is inclusive: exactly inline_capacity bytes stay inline, and one more byte causes
// the move. The text is compared again afterwards to see that the earlier bytes came along.
TEST(TextBuffer, MovesToTheHeapOnlyPastItsInlineCapacity) {
  text_buffer text;
  const std::string fits(text_buffer::inline_capacity, 'a');
  text.append(fits);
  EXPECT_FALSE(text.on_heap());
  EXPECT_EQ(text.view(), fits);

  text.push_back('b');
  EXPECT_TRUE(text.on_heap());
  EXPECT_EQ(text.view(), fits + 'b');
}

// Each round adds 10 bytes of output, 2000 in all. The explicit indexes let 400 directives share
// the single argument.
TEST(Format, LongTextIsWhole) {
  std::string format_string;
  std::string want;
  for (int i = 0; i < 200; ++i) {
    format_string += "%[1]d %#[1]x|";
    want += "-42 -0x2a|";
  }
  EXPECT_EQ(format(format_string, {arg::native_int(-42)}), want);
}

}  // namespace
}  // namespace radix::print
