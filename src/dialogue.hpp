// The calculator's conversation: three prompts and reads, the result.
#pragma once

#include <cstdio>
#include <iosfwd>

namespace cpower {

// Prompts for and reads x, y and n from `in`, and writes the real and
// imaginary parts of (x + iy)^n to `out`. At the first read that fails it
// stops and writes one line to `err` naming the quantity and the cause.
// Returns the exit status: 0 after a result, 1 after a failed read.
int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err);

// Flushes what run_dialogue wrote to `out`, then checks and closes
// `beneath`, the C stream that `out` hands its text to (nullptr for none).
// Returns 0 when all of it was written; otherwise says so on `err` and
// returns 2.
int flush_result(std::ostream& out, std::FILE* beneath, std::ostream& err);

}  // namespace cpower
