// Preloaded into the calculator by a test: ends the run with status 99 if
// anything uses standard output's C stream once it has been closed, when
// the stream is indeterminate. The functions are the C library's own that
// the C++ run time writes and flushes a stream with; each is passed on.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace {

bool stdout_closed = false;

void check(std::FILE* stream, std::string_view what) {
  if (stdout_closed && (stream == stdout || stream == nullptr)) {
    constexpr std::string_view kMessage = "standard output used after fclose: ";
    if (write(STDERR_FILENO, kMessage.data(), kMessage.size()) > 0) {
      [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, what.data(), what.size());
    }
    _exit(99);
  }
}

template <typename Function>
Function* next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fclose(std::FILE* stream) {
  check(stream, "fclose\n");
  stdout_closed = stdout_closed || stream == stdout;
  return next<int(std::FILE*)>("fclose")(stream);
}

int fflush(std::FILE* stream) {
  check(stream, "fflush\n");
  return next<int(std::FILE*)>("fflush")(stream);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc's are reserved
std::size_t fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
  check(stream, "fwrite\n");
  return next<std::size_t(const void*, std::size_t, std::size_t, std::FILE*)>("fwrite")(
      data, size, count, stream);
}

int putc(int c, std::FILE* stream) {
  check(stream, "putc\n");
  return next<int(int, std::FILE*)>("putc")(c, stream);
}

int fputc(int c, std::FILE* stream) {
  check(stream, "fputc\n");
  return next<int(int, std::FILE*)>("fputc")(c, stream);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): as for fwrite
int fputs(const char* text, std::FILE* stream) {
  check(stream, "fputs\n");
  return next<int(const char*, std::FILE*)>("fputs")(text, stream);
}

}  // extern "C"
