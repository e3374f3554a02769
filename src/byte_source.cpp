#include "byte_source.hpp"

#include <cstdio>
#include <string_view>

namespace cpower {

namespace {

// What differs between C libraries: whether the bytes a stream has read
// ahead can be seen in place, and the stream's lock and its getc without
// the lock.
#if defined(__GLIBC__) && !defined(COMPLEX_POWER_PORTABLE_STDIO)
// glibc: the bytes read ahead stand between the buffer's read pointer and
// its end, and a read takes them by moving that pointer, as gnulib's
// freadptr and freadseek know them.
constexpr bool kBufferIsKnown = true;
std::string_view read_ahead(std::FILE* file) {
  return {file->_IO_read_ptr, static_cast<std::size_t>(file->_IO_read_end - file->_IO_read_ptr)};
}
void take_up_to(std::FILE* file, const char* next) {
  file->_IO_read_ptr = const_cast<char*>(next);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}
#else
// Any other: a byte at a time.
constexpr bool kBufferIsKnown = false;
std::string_view read_ahead(std::FILE* /*file*/) { return {}; }
void take_up_to(std::FILE* /*file*/, const char* /*next*/) {}
#endif

#ifdef _WIN32
void lock(std::FILE* file) { _lock_file(file); }
void unlock(std::FILE* file) { _unlock_file(file); }
int getc_locked(std::FILE* file) { return _getc_nolock(file); }
#else
void lock(std::FILE* file) { flockfile(file); }
void unlock(std::FILE* file) { funlockfile(file); }
int getc_locked(std::FILE* file) { return getc_unlocked(file); }
#endif

}  // namespace

ByteSource::Hold::Hold(ByteSource& source) : source_(source) {
  if (source_.file_ != nullptr) {
    lock(source_.file_);
    source_.open_window();
  }
}

ByteSource::Hold::~Hold() {
  if (source_.file_ != nullptr) {
    source_.close_window();
    unlock(source_.file_);
  }
}

void ByteSource::open_window() {
  const std::string_view bytes = read_ahead(file_);
  next_ = bytes.data();
  end_ = bytes.data() + bytes.size();
}

// What the window holds and was not taken is the stream's again. A closed
// window is empty and points nowhere.
void ByteSource::close_window() {
  if (kBufferIsKnown) {
    if (next_ != nullptr) {
      take_up_to(file_, next_);
    }
  } else if (next_ != end_) {
    std::ungetc(static_cast<unsigned char>(*next_), file_);
  }
  next_ = end_ = nullptr;
}

bool ByteSource::refill() {
  if (file_ == nullptr || ended_) {
    ended_ = true;
    return false;
  }
  close_window();
  forget_c_library_error();
  const int c = getc_locked(file_);
  if (c == EOF) {
    ended_ = true;
    if (std::ferror(file_) != 0) {
      error_ = c_library_error();
    }
    return false;
  }
  if (kBufferIsKnown) {
    // getc has filled the buffer; the byte goes back to where it stood.
    std::ungetc(c, file_);
    open_window();
  } else {
    held_ = static_cast<char>(c);
    next_ = &held_;
    end_ = &held_ + 1;
  }
  return true;
}

ByteSource::DigitRun ByteSource::take_digits() {
  DigitRun run;
  unsigned not_zero = 0;  // the bits of any digit but 0
  while (peek() != EOF) {
    // In locals: the bytes read are chars, which could alias the members.
    const char* next = next_;
    const char* const end = end_;
    for (; next != end; ++next) {
      const unsigned digit = static_cast<unsigned char>(*next) - unsigned{'0'};
      if (digit > 9) {
        break;
      }
      not_zero |= digit;
    }
    run.count += next - next_;
    next_ = next;
    if (next != end) {
      break;
    }
  }
  run.nonzero = not_zero != 0;
  return run;
}

}  // namespace cpower
