// complex-power: raises x + iy to the integer power n and prints the real
// and imaginary parts of the result, in Russian, in code page 866.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <streambuf>

#include "dialogue.hpp"
#include "platform.hpp"
#include "texts.hpp"

namespace {

// Standard output, watched from the first write to the last check: the
// system's reason for a write that failed is gone by the end (errno
// changes, and a stream that failed once writes nothing more), so it is
// kept when the failure happens, in front of the stream's own buffer.
class OutputWatch final : public std::streambuf {
 public:
  explicit OutputWatch(std::ostream& out) : out_(out), watched_(out.rdbuf(this)) {}
  ~OutputWatch() override { out_.rdbuf(watched_); }
  OutputWatch(const OutputWatch&) = delete;
  OutputWatch& operator=(const OutputWatch&) = delete;
  OutputWatch(OutputWatch&&) = delete;
  OutputWatch& operator=(OutputWatch&&) = delete;

  // Runs `action`, whose own flush of standard output is watched too, as
  // far as the stream's error flag tells: Wine's system() makes one.
  template <typename Action>
  void watch_during(Action action) {
    const bool failed_before = std::ferror(stdout) != 0;
    errno = 0;
    action();
    if (!failed_before && std::ferror(stdout) != 0) {
      note_failure();
    }
  }

  // Nothing when everything written has been taken by the system: the C
  // stream flushed with no error now or before, and nothing kept for a
  // close. Otherwise the system's error number, or 0 where it is not
  // known. Unlike fclose, this leaves no closed stream for the run time's
  // flush at exit.
  std::optional<int> error() {
    if (sync() != 0) {
      return errno;
    }
    if (std::ferror(stdout) != 0) {
      return first_error_;
    }
    if (const int error = cpower::close_error(stdout); error != 0) {
      return error;
    }
    return std::nullopt;
  }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    const std::streamsize written = watched_->sputn(data, size);
    if (written < size) {
      note_failure();
    }
    return written;
  }

  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const int_type written = watched_->sputc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(written, traits_type::eof())) {
      note_failure();
    }
    return written;
  }

  // The stream's buffer, and so the C stream behind it: both buffers that
  // std::cout shows through here flush stdout when they sync.
  int sync() override {
    if (watched_->pubsync() != 0) {
      note_failure();
      return -1;
    }
    return 0;
  }

 private:
  void note_failure() {
    if (first_error_ == 0) {
      first_error_ = errno;
    }
  }

  std::ostream& out_;
  std::streambuf* watched_;
  int first_error_ = 0;
};

}  // namespace

int main() {
  constexpr int kOutputFailed = 2;
  // A pipe gives up to 64 KiB a read, where the C library would ask for
  // 4 KiB; a terminal gives a line a read whatever the size.
  constexpr std::size_t kInputBuffer = std::size_t{1} << 16U;
  std::setvbuf(stdin, nullptr, _IOFBF, kInputBuffer);
  const cpower::Console console;
  OutputWatch output(std::cout);
  int status = cpower::run_dialogue(std::cin, std::cout, std::cerr);

  // Keeps the console window open, on the result or on the error alike.
  output.watch_during([&console] { cpower::run_pause(console, std::cerr); });

  // The result, still buffered on a file or a pipe, leaves now, after the
  // pause's request; a result that could not be written is no success.
  if (status == 0) {
    if (const std::optional<int> error = output.error()) {
      std::cerr << cpower::texts::output_failed;
      if (*error != 0) {
        std::cerr << " (" << std::strerror(*error) << ')';
      }
      std::cerr << ".\n" << std::flush;
      status = kOutputFailed;
    }
  }
  return status;
}
