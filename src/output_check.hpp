// Whether everything written to standard output reached the system, in the
// manner of gnulib's close_stdout: the first write that fails keeps its own
// reason where it fails (the Output), and one call at the end checks the
// last of it.
#pragma once

#include <cstdio>
#include <optional>

#include "screen.hpp"
#include "system_error.hpp"

namespace cpower {

// Flushes what `output` holds and the C stream `file` that it writes to,
// and reads the stream's error flag, which also remembers a failure in a
// flush that someone else made. Nothing when all was written; otherwise the
// reason of the first failure, of code 0 where it is not known. The stream
// stays open, for the run time's flush at exit. What the system tells only
// at a close is the console's to ask (platform.hpp).
std::optional<SystemError> check_output(Output& output, std::FILE* file);

}  // namespace cpower
