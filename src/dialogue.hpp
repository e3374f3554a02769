// The calculator's conversation: three prompts and reads, the result.
#pragma once

#include "byte_source.hpp"
#include "screen.hpp"
#include "system_error.hpp"

namespace cpower {

// Exit statuses beside 0, a result.
inline constexpr int kFailedRead = 1;
inline constexpr int kOutputFailed = 2;

// Prompts for and reads x, y and n from `input`, and writes the real and
// imaginary parts of (x + iy)^n. At the first read that fails it stops and
// writes one error line that names the quantity and the cause.
// Returns the exit status: 0 after a result, kFailedRead after a failed
// read.
int run_dialogue(ByteSource& input, Screen& screen);

// Writes the line that says the result could not be written, with the
// system's reason `error` where it is known (a code but 0).
void report_lost_output(Screen& screen, SystemError error);

}  // namespace cpower
