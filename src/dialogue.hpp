// The calculator's conversation: three prompts and reads, the result.
#pragma once

#include <iosfwd>

namespace cpower {

// Prompts for and reads x, y and n from `in`, and writes the real and
// imaginary parts of (x + iy)^n to `out`. At the first read that fails it
// stops and writes one line to `err` naming the quantity and the cause;
// on a screen that line starts a line of its own.
// Returns the exit status: 0 after a result, 1 after a failed read.
int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace cpower
