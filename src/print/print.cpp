#include "radix/print/print.hpp"

namespace radix::print {

platform::write_result print(const platform::output_stream& out, std::string_view format,
                             arg_list args) {
  text_buffer text;
  format_to(text, format, args);
  return out.write(text.view());
}

platform::write_result print(std::string_view format, arg_list args) {
  return print(platform::standard_output(), format, args);
}

}  // namespace radix::print
