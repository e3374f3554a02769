// The bytes that the calculator reads its numbers from: a C stream (the
// program's standard input), or a buffer in memory (the tests, the sweep
// tool, the fuzzer).
//
// A C stream is read a byte at a time through the C library's getc without
// its lock, the lock being taken once a read (Hold), so that a byte costs
// a compare and an increment in the library's own buffer; a run of digits
// or of zeros of any length is taken in one loop of such calls.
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
  // lives, and the byte looked at and not taken goes back to the stream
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

  // The bytes of a buffer in memory that no read has taken yet (between
  // reads, nothing for a C stream, whose bytes stay in the stream).
  [[nodiscard]] std::string_view unread() const {
    return {next_, static_cast<std::size_t>(end_ - next_)};
  }

 private:
  // Looks at the C stream's next byte; false at the end of input or on a
  // read error, which stay so for every later read.
  bool refill();
  // Puts `c`, what the C stream's getc gave, where peek() finds it; false
  // for EOF, which ends the input.
  bool hold(int c);
  // Takes bytes while `fits` says so of each; returns how many.
  template <typename Fits>
  std::int64_t take_while(Fits fits);

  std::FILE* file_ = nullptr;  // nullptr for a buffer in memory
  // The bytes not yet taken: the rest of a buffer in memory, or the byte
  // of a C stream that peek() looked at.
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  char held_ = 0;
  bool ended_ = false;
  SystemError error_;
};

}  // namespace cpower
