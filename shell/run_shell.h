// The program's entry: wires the shell into the platform and runs the event loop.
#pragma once

namespace shell {

// Never returns: the process exits with the event loop's status, or aborts on a start-up
// failure after writing the reason to standard error.
[[noreturn]] void run_shell();

}  // namespace shell
