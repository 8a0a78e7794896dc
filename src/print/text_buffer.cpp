#include <algorithm>

#include "radix/print/print.hpp"

namespace radix::print {

void text_buffer::append(std::string_view bytes) {
  if (!on_heap()) {
    if (bytes.size() <= inline_capacity - inline_size_) {
      std::copy(bytes.begin(), bytes.end(),
                inline_.begin() + static_cast<std::ptrdiff_t>(inline_size_));
      inline_size_ += bytes.size();
      return;
    }
    // From here on the heap holds everything; doubling keeps long texts linear.
    heap_.reserve(2 * (inline_size_ + bytes.size()));
    heap_.assign(inline_.data(), inline_size_);
  }
  heap_.append(bytes);
}

}  // namespace radix::print
