#pragma once

namespace radix {

/// The program: writes its two lines to standard output and returns.
///
/// Process start-up calls it once, on the main thread, once the platform is ready.
void main();

}  // namespace radix
