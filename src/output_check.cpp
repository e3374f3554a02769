#include "output_check.hpp"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <optional>

#include "screen.hpp"

namespace cpower {

namespace {

#ifdef _WIN32
// Windows tells nothing more at a close; a file on disk is flushed from the
// system's buffers instead, where a write that failed late shows (a network
// drive). A pipe is not: its flush would wait for the reader.
SystemError close_time_error(std::FILE* file) {
  auto* handle =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));  // NOLINT(performance-no-int-to-ptr)
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      FlushFileBuffers(handle) != 0) {
    return {};
  }
  return {static_cast<int>(GetLastError())};
}
#else
// Closing a duplicate of the descriptor reports what the file system kept
// for a close (a file on NFS); where no descriptor is left for a
// duplicate, there is nothing to tell.
SystemError close_time_error(std::FILE* file) {
  const int copy = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    return {};
  }
  forget_c_library_error();
  return close(copy) == 0 ? SystemError{} : c_library_error();
}
#endif

}  // namespace

void OutputCheck::failed(SystemError error) {
  if (!failed_) {
    failed_ = true;
    first_error_ = error;
  }
}

std::optional<SystemError> OutputCheck::finish(Screen& screen) {
  screen.flush();
  forget_c_library_error();
  if (std::fflush(file_) != 0) {
    failed(c_library_error());
  } else if (std::ferror(file_) != 0) {
    failed({});
  }
  if (!failed_) {
    if (const SystemError error = close_time_error(file_); error.code != 0) {
      failed(error);
    }
  }
  return failed_ ? std::optional<SystemError>(first_error_) : std::nullopt;
}

}  // namespace cpower
