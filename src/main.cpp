// complex-power: raises x + iy to the integer power n and prints the real
// and imaginary parts of the result, in Russian, in code page 866.
#include <cstdio>
#include <iostream>

#include "dialogue.hpp"
#include "platform.hpp"
#include "texts.hpp"

namespace {

// True when everything written to `file` has been taken by the system: its
// buffer flushed with no error now or before (someone else's flush, such as
// Wine's system(), may have lost text that only the error flag remembers),
// and nothing kept for a close. Unlike fclose, this leaves no closed stream
// for the run time's flush at exit.
bool all_written(std::FILE* file) {
  return std::fflush(file) == 0 && std::ferror(file) == 0 && cpower::close_reports_no_error(file);
}

}  // namespace

int main() {
  constexpr int kOutputFailed = 2;
  const cpower::Console console;
  int status = cpower::run_dialogue(std::cin, std::cout, std::cerr, stdin);

  // Keeps the console window open, on the result or on the error alike.
  cpower::run_pause(std::cerr);

  // The result, still buffered on a file or a pipe, leaves now, after the
  // pause's request; a result that could not be written is no success.
  if (status == 0 && !(std::cout.flush() && all_written(stdout))) {
    std::cerr << cpower::texts::output_failed << std::flush;
    status = kOutputFailed;
  }
  return status;
}
