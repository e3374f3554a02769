// complex-power: raises x + iy to the integer power n and prints the real
// and imaginary parts of the result, in Russian, in code page 866.
#include <cstdlib>
#include <iostream>

#include "dialogue.hpp"
#include "platform.hpp"

int main() {
  const cpower::Console console;
  int status = cpower::run_dialogue(std::cin, std::cout, std::cerr);

  // Keeps the console window open, on the result or on the error alike.
  // A fixed command, no input of the user's in it; its result is not used.
  cpower::prepare_pause_command(std::cerr);
  static_cast<void>(std::system("pause"));  // NOLINT(cert-env33-c,concurrency-mt-unsafe)

  // The result, still buffered on a file or a pipe, leaves now, after the
  // pause's request; a result that could not be written is no success.
  if (status == 0) {
    status = cpower::flush_result(std::cout, stdout, std::cerr);
  }
  return status;
}
