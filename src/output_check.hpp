// Whether everything written to standard output reached the system, in the
// manner of gnulib's close_stdout: the first write that fails keeps its own
// reason where it fails (by the end errno has changed, and a stream that
// failed once writes nothing more), and one call at the end checks the last
// of it.
#pragma once

#include <cstdio>
#include <optional>

#include "system_error.hpp"

namespace cpower {

class Screen;

class OutputCheck {
 public:
  explicit OutputCheck(std::FILE* file) : file_(file) {}

  // A write or flush of the stream failed for `error` (of code 0 where
  // the reason is not known); only the first failure is kept.
  void failed(SystemError error);

  // Flushes what `screen` holds for the stream and the stream itself, and
  // reads its error flag, which also remembers a failure in a flush that
  // someone else made; then, where the system
  // keeps an error for a close (a file on NFS), closes a duplicate of the
  // stream's descriptor to hear it. Nothing when all was written;
  // otherwise the system's error number of the first failure, or 0 where
  // it is not known. The stream itself stays open, for the run time's
  // flush at exit.
  std::optional<SystemError> finish(Screen& screen);

 private:
  std::FILE* file_;
  bool failed_ = false;
  SystemError first_error_;
};

}  // namespace cpower
