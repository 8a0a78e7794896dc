# Compiler settings shared by every target of the project, carried by one interface target.
add_library(radix_options INTERFACE)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(radix_options INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wnull-dereference -Wdouble-promotion
    -Wimplicit-fallthrough -Wformat=2)
  if(RADIX_WARNINGS_AS_ERRORS)
    target_compile_options(radix_options INTERFACE -Werror)
  endif()
  if(RADIX_SANITIZE)
    target_compile_options(radix_options INTERFACE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(radix_options INTERFACE -fsanitize=address,undefined)
  endif()
  if(RADIX_BUILD_FUZZER)
    # Coverage feedback for the fuzzer from the code under test, not only from the fuzz target.
    target_compile_options(radix_options INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()
