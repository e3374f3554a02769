// The bytes that the calculator reads its numbers from: a C stream (the
// program's standard input), or a buffer in memory (the tests, the sweep
// tool, the fuzzer).
//
// A read looks at the bytes through a window: the part of the C stream's
// buffer that the C library has already read from the system, where the
// library's buffer is known (glibc's, as gnulib's freadptr knows it), or
// one byte at a time through the library's getc without its lock, or the
// whole buffer in memory. So a byte costs a compare and an increment, and
// a run of digits or of zeros is taken from the window 16 bytes (SSE2) or 8
// bytes (any other processor) at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "system_error.hpp"

namespace cpower {

class ByteSource {
 public:
  // Reads `file` from where it stands. The byte after what the reads take
  // stays in the stream, for whoever reads it next.
  explicit ByteSource(std::FILE* file) : file_(file) {}
  // Reads `bytes`, which must outlive the source.
  explicit ByteSource(std::string_view bytes)
      : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  ByteSource(ByteSource&&) = delete;
  ByteSource& operator=(ByteSource&&) = delete;
  ~ByteSource() = default;

  // One read's hold on the source: the C stream stays locked while it
  // lives, and what was looked at and not taken goes back to the stream
  // when it ends.
  class Hold {
   public:
    explicit Hold(ByteSource& source);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Hold(Hold&&) = delete;
    Hold& operator=(Hold&&) = delete;

   private:
    ByteSource& source_;
  };

  // The next byte, or EOF at the end of input or where it cannot be read
  // (error() then says why). Only while a Hold lives.
  int peek() { return next_ != end_ || refill() ? static_cast<unsigned char>(*next_) : EOF; }
  // Takes the byte that peek() gave.
  void take() { ++next_; }

  // What a run of digits held.
  struct DigitRun {
    std::int64_t count = 0;
    bool nonzero = false;  // any digit but 0
  };
  // Takes the run of decimal digits that starts here, of any length.
  DigitRun take_digits();
  // Takes the run of '0' that starts here, of any length; returns how many.
  std::int64_t take_zeros();

  // The reason of the read that failed; its code is 0 where none failed.
  [[nodiscard]] SystemError error() const { return error_; }

  // The bytes that the source holds and has not handed out yet: the rest
  // of a buffer in memory, the part of a C stream's buffer in the window.
  [[nodiscard]] std::string_view window() const {
    return {next_, static_cast<std::size_t>(end_ - next_)};
  }

 private:
  // Brings the next bytes into the window; false at the end of input or on
  // a read error, which stay so for every later read.
  bool refill();
  // Takes bytes while they fit `fits`, a window's part at a time: `fits`
  // takes the window and returns how far the bytes fit.
  template <typename Fits>
  std::int64_t take_while(Fits fits);
  void open_window();
  void close_window();

  std::FILE* file_ = nullptr;  // nullptr for a buffer in memory
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  char held_ = 0;  // the window where a C stream gives a byte at a time
  bool ended_ = false;
  SystemError error_;
};

}  // namespace cpower
