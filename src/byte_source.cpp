#include "byte_source.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

// SSE2 where the processor has it; the reader built for its tests on the
// portable path takes the portable form here too, so that both are tested.
#if defined(__SSE2__) && !defined(COMPLEX_POWER_PORTABLE_STDIO)
#define COMPLEX_POWER_SSE2_BLOCKS 1
#include <emmintrin.h>
#endif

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

namespace {

// Runs of digits and of zeros, a block of bytes at a time: the 16 bytes of
// an SSE2 register where the processor has it (any x86-64, and the 32-bit
// Windows build, which asks for SSE2), else 8 bytes in a 64-bit word. The
// bytes after the last whole block, and the block in which the run ends,
// go a byte at a time. No block is read beyond the window.
#ifdef COMPLEX_POWER_SSE2_BLOCKS
constexpr std::size_t kBlock = 16;
using Block = __m128i;
Block load_block(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
// As signed bytes, those from 0x80 up are below '0'.
bool all_digits(Block block) {
  const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(block, _mm_set1_epi8('0')),
                                       _mm_cmpgt_epi8(block, _mm_set1_epi8('9')));
  return _mm_movemask_epi8(outside) == 0;
}
bool all_zeros(Block block) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('0'))) == 0xFFFF;
}
Block merge(Block any, Block block) { return _mm_or_si128(any, block); }
// True when any byte of the merged digits was not '0': the digits '1' to
// '9' set a bit in the low half of a byte, '0' none.
bool any_nonzero(Block merged) {
  const __m128i low = _mm_and_si128(merged, _mm_set1_epi8(0x0F));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_setzero_si128())) != 0xFFFF;
}
Block no_digits() { return _mm_setzero_si128(); }
#else
constexpr std::size_t kBlock = 8;
using Block = std::uint64_t;
constexpr std::uint64_t kEachByte = 0x0101'0101'0101'0101U;
Block load_block(const char* bytes) {
  std::uint64_t block = 0;
  std::memcpy(&block, bytes, sizeof block);
  return block;
}
// A byte less than 0x80 is at least 10 where adding 0x76 sets its high
// bit; no addition carries into the next byte unless some byte has its
// high bit set already, and then the block is no digits either way.
bool all_digits(Block block) {
  const std::uint64_t values = block ^ (kEachByte * '0');  // digits become 0 to 9
  return (((values + (kEachByte * 0x76U)) | values) & (kEachByte * 0x80U)) == 0;
}
bool all_zeros(Block block) { return block == kEachByte * '0'; }
Block merge(Block any, Block block) { return any | block; }
bool any_nonzero(Block merged) { return (merged & (kEachByte * 0x0FU)) != 0; }
Block no_digits() { return 0; }
#endif

bool is_digit_byte(char c) { return static_cast<unsigned char>(c) - unsigned{'0'} <= 9; }

}  // namespace

template <typename Fits>
std::int64_t ByteSource::take_while(Fits fits) {
  std::int64_t count = 0;
  while (peek() != EOF) {
    // In locals: the bytes read are chars, which could alias the members.
    const char* const start = next_;
    const char* const end = end_;
    const char* const stop = fits(start, end);
    count += stop - start;
    next_ = stop;
    if (stop != end) {
      break;
    }
  }
  return count;
}

ByteSource::DigitRun ByteSource::take_digits() {
  Block merged = no_digits();
  bool nonzero = false;
  DigitRun run;
  run.count = take_while([&merged, &nonzero](const char* next, const char* end) {
    for (; static_cast<std::size_t>(end - next) >= kBlock; next += kBlock) {
      const Block block = load_block(next);
      if (!all_digits(block)) {
        break;
      }
      merged = merge(merged, block);
    }
    for (; next != end && is_digit_byte(*next); ++next) {
      nonzero = nonzero || *next != '0';
    }
    return next;
  });
  run.nonzero = nonzero || any_nonzero(merged);
  return run;
}

std::int64_t ByteSource::take_zeros() {
  return take_while([](const char* next, const char* end) {
    while (static_cast<std::size_t>(end - next) >= kBlock && all_zeros(load_block(next))) {
      next += kBlock;
    }
    while (next != end && *next == '0') {
      ++next;
    }
    return next;
  });
}

}  // namespace cpower
