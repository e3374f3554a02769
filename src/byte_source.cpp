#include "byte_source.hpp"

#include <cstdint>
#include <cstdio>

#include "unlocked_stdio.hpp"  // POSIX's or the Windows run time's, as CMake chooses

namespace cpower {

ByteSource::Hold::Hold(ByteSource& source) : source_(source) {
  if (source_.file_ != nullptr) {
    unlocked_stdio::lock(source_.file_);
  }
}

// A byte looked at and not taken is the stream's again.
ByteSource::Hold::~Hold() {
  if (source_.file_ != nullptr) {
    if (source_.next_ != source_.end_) {
      std::ungetc(static_cast<unsigned char>(*source_.next_), source_.file_);
    }
    source_.next_ = source_.end_ = nullptr;
    unlocked_stdio::unlock(source_.file_);
  }
}

bool ByteSource::refill() {
  if (file_ == nullptr || ended_) {
    ended_ = true;
    return false;
  }
  forget_c_library_error();
  return hold(unlocked_stdio::get_byte(file_));
}

bool ByteSource::hold(int c) {
  if (c == EOF) {
    ended_ = true;
    next_ = end_ = nullptr;
    if (std::ferror(file_) != 0) {
      error_ = c_library_error();
    }
    return false;
  }
  held_ = static_cast<char>(c);
  next_ = &held_;
  end_ = &held_ + 1;
  return true;
}

template <typename Fits>
std::int64_t ByteSource::take_while(Fits fits) {
  if (file_ == nullptr) {
    // In locals: the bytes read are chars, which could alias the members.
    const char* const start = next_;
    const char* const end = end_;
    const char* next = start;
    while (next != end && fits(*next)) {
      ++next;
    }
    next_ = next;
    return next - start;
  }
  if (peek() == EOF || !fits(*next_)) {
    return 0;
  }
  // The byte looked at fits; the rest come straight from the stream.
  std::int64_t count = 1;
  forget_c_library_error();
  int c = unlocked_stdio::get_byte(file_);
  for (; c != EOF && fits(static_cast<char>(c)); c = unlocked_stdio::get_byte(file_)) {
    ++count;
  }
  hold(c);
  return count;
}

ByteSource::DigitRun ByteSource::take_digits() {
  unsigned values = 0;  // the digits' values, or-ed: nonzero for any digit but 0
  DigitRun run;
  run.count = take_while([&values](char c) {
    const unsigned value = static_cast<unsigned char>(c) - unsigned{'0'};
    if (value > 9) {
      return false;
    }
    values |= value;
    return true;
  });
  run.nonzero = values != 0;
  return run;
}

std::int64_t ByteSource::take_zeros() {
  return take_while([](char c) { return c == '0'; });
}

}  // namespace cpower
