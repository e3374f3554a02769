// complex-power: raises x + iy to the integer power n and prints the real
// and imaginary parts of the result, in Russian, in code page 866.
#include <array>
#include <cstdio>
#include <optional>

#include "byte_source.hpp"
#include "dialogue.hpp"
#include "platform.hpp"

int main() {
  // A pipe gives up to 64 KiB a read, where the C library would ask for
  // 4 KiB (glibc takes the size of a buffer it makes itself from the
  // file, whatever setvbuf says); a terminal gives a line a read whatever
  // the size. The buffer outlives every use of the stream. A terminal that
  // gives no lines is read a byte at a time: the numbers and the byte
  // after the last, and no more.
  static std::array<char, std::size_t{1} << 16U> input_buffer;
  if (cpower::input_is_a_terminal_without_lines()) {
    std::setvbuf(stdin, nullptr, _IONBF, 0);
  } else {
    std::setvbuf(stdin, input_buffer.data(), _IOFBF, input_buffer.size());
  }

  cpower::Console console;
  int status = 0;
  {
    cpower::ByteSource input(stdin);
    status = cpower::run_dialogue(input, console.screen());
  }

  // Keeps the console window open, on the result or on the error alike.
  cpower::run_pause(console);

  // The result, still buffered on a file or a pipe, leaves now, after the
  // pause's request; a result that could not be written is no success.
  if (status == 0) {
    if (const std::optional<cpower::SystemError> error = console.finish()) {
      cpower::report_lost_output(console.screen(), *error);
      status = cpower::kOutputFailed;
    }
  }
  return status;
}
