/*
 * Formats the whole text into a local buffer, then passes it to the stream in a single write call,
 * whose result goes back unchanged. The overloads that take no stream forward to those that do,
 * with standard output.
 */
#include "radix/print/print.hpp"

namespace radix::print {
namespace {

template <typename format_type>
platform::write_result format_and_write(const platform::output_stream& out,
                                        const format_type& format, arg_list args) {
  text_buffer text;
  // Overload resolution on `format_type` picks the reading at run time or the overload that can
  // use prepared steps.
  format_to(text, format, args);
  return out.write(text.view());
}

}  // namespace

platform::write_result print(const platform::output_stream& out, std::string_view format,
                             arg_list args) {
  return format_and_write(out, format, args);
}

platform::write_result print(const platform::output_stream& out, const format_string& format,
                             arg_list args) {
  return format_and_write(out, format, args);
}

platform::write_result print(std::string_view format, arg_list args) {
  return print(platform::standard_output(), format, args);
}

platform::write_result print(const format_string& format, arg_list args) {
  return print(platform::standard_output(), format, args);
}

}  // namespace radix::print
