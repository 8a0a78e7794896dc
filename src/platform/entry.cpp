#include "main.hpp"
#include "radix/platform/startup.hpp"

// The process entry point: the platform's start-up owns it and runs the program from there.
int main() {
  radix::platform::run_process(radix::main);
}
