#include <algorithm>
#include <vector>

#include "radix/print/print.hpp"

namespace radix::print {

void text_buffer::grow(std::size_t more) {
  // Doubling keeps the cost of a long text linear in its length.
  const std::size_t capacity = std::max(2 * capacity_, size_ + more);
  std::vector<char> block(capacity);
  std::copy(data_, data_ + size_, block.begin());
  heap_ = std::move(block);
  data_ = heap_.data();
  capacity_ = capacity;
}

}  // namespace radix::print
