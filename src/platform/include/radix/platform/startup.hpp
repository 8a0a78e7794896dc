#pragma once

namespace radix::platform {

/// The program that process start-up runs.
using program_entry = void (*)();

/// Makes the process ready, runs `program` once and ends the process.
///
/// The process ends with status 0 as soon as `program` returns: no exit handler or static
/// destructor runs after it. Ctrl+C ends it at once with status 2 and no message. A failure that
/// escapes `program` (memory exhausted, any exception) is reported in one line on standard error
/// and ends the process with status 2.
[[noreturn]] void run_process(program_entry program) noexcept;

/// The operating system's share of start-up: signals, console events and the standard streams.
void prepare_process() noexcept;

}  // namespace radix::platform
