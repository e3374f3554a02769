#include "number_reader.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#if __has_include(<ext/stdio_sync_filebuf.h>)
#include <ext/stdio_sync_filebuf.h>
#define COMPLEX_POWER_HAS_STDIO_SYNC_FILEBUF 1
#endif

namespace cpower {

namespace {

// A UTF-16 code unit beyond ASCII: a character, but none that a number or
// white space is made of.
constexpr int kBeyondAscii = 0x100;

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }
bool is_point(int c) { return c == '.'; }
bool is_exponent_mark(int c) { return c == 'e' || c == 'E'; }

// The C stream that a synced std::cin reads from (libstdc++'s
// stdio_sync_filebuf, which keeps no buffer of its own), or nullptr for
// any other stream buffer.
std::FILE* c_stream_behind(std::streambuf* buffer) {
#ifdef COMPLEX_POWER_HAS_STDIO_SYNC_FILEBUF
  if (auto* synced = dynamic_cast<__gnu_cxx::stdio_sync_filebuf<char>*>(buffer)) {
    return synced->file();
  }
#endif
  static_cast<void>(buffer);
  return nullptr;
}

// The C library's own lock of a stream and its getc without the lock,
// which differ in name between the systems.
#ifdef _WIN32
void lock(std::FILE* file) { _lock_file(file); }
void unlock(std::FILE* file) { _unlock_file(file); }
int getc_locked_by_caller(std::FILE* file) { return _getc_nolock(file); }
#else
void lock(std::FILE* file) { flockfile(file); }
void unlock(std::FILE* file) { funlockfile(file); }
int getc_locked_by_caller(std::FILE* file) { return getc_unlocked(file); }
#endif

// Sources of characters: peek() looks at the next one (EOF at the end of
// input or where it cannot be read), take() takes it, error() is the
// system's error number of a read that failed, 0 for none.

// Any stream buffer, which has no error number of its own to give.
class BufferBytes {
 public:
  explicit BufferBytes(std::streambuf& buffer) : buffer_(buffer) {}
  int peek() { return buffer_.sgetc(); }
  void take() { buffer_.sbumpc(); }
  [[nodiscard]] static int error() { return 0; }

 private:
  std::streambuf& buffer_;
};

// The C stream behind a synced std::cin, read byte by byte with the
// stream locked once for the whole read: two virtual calls and a locked
// getc and ungetc a character would keep a long number far below the
// speed of its pipe. The byte looked at and not taken goes back to the
// stream, for the next read and for whoever reads the stream next.
class FileBytes {
 public:
  explicit FileBytes(std::FILE* file) : file_(file) { lock(file_); }
  ~FileBytes() {
    if (looked_ && next_ != EOF) {
      std::ungetc(next_, file_);
    }
    unlock(file_);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  FileBytes(FileBytes&&) = delete;
  FileBytes& operator=(FileBytes&&) = delete;

  int peek() {
    if (!looked_) {
      next_ = getc_locked_by_caller(file_);
      if (next_ == EOF && std::ferror(file_) != 0) {
        error_ = errno;
      }
      looked_ = true;
    }
    return next_;
  }
  void take() { looked_ = false; }
  [[nodiscard]] int error() const { return error_; }

#ifdef __GLIBC__
  // After a digit taken, takes the digits that follow it in the stream's
  // buffer in one pass, as getc would take them one by one: glibc's buffer
  // is known, as gnulib's freadptr knows it. Adds how many to `count`, and
  // the bits of any digit but 0 to `not_zero`.
  void take_buffered_digits(std::int64_t& count, unsigned& not_zero) {
    const char* const start = file_->_IO_read_ptr;
    const char* next = start;
    for (; next != file_->_IO_read_end && is_digit(*next); ++next) {
      not_zero |= static_cast<unsigned>(*next - '0');
    }
    count += next - start;
    file_->_IO_read_ptr = const_cast<char*>(next);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  }
#endif

 private:
  std::FILE* file_;
  int next_ = EOF;
  bool looked_ = false;
  int error_ = 0;
};

// UTF-16 code units from a source of bytes, in either byte order; a unit
// beyond ASCII, and a last byte that makes no unit, is kBeyondAscii. The
// unit looked at and not taken is held in `held` between reads, as it
// cannot go back to the stream as one character.
template <typename Bytes>
class Utf16Units {
 public:
  Utf16Units(Bytes& bytes, bool big_endian, std::optional<int>& held)
      : bytes_(bytes), big_endian_(big_endian), held_(held) {}

  int peek() {
    if (!held_) {
      const int first = bytes_.peek();
      if (first == EOF) {
        return EOF;
      }
      bytes_.take();
      const int second = bytes_.peek();
      if (second == EOF) {
        if (bytes_.error() != 0) {
          return EOF;
        }
        held_ = kBeyondAscii;
      } else {
        bytes_.take();
        const auto [high, low] = big_endian_ ? std::pair{first, second} : std::pair{second, first};
        const unsigned unit = (static_cast<unsigned>(high) << 8U) | static_cast<unsigned>(low);
        held_ = unit < 0x80 ? static_cast<int>(unit) : kBeyondAscii;
      }
    }
    return *held_;
  }
  void take() { held_.reset(); }
  [[nodiscard]] int error() const { return bytes_.error(); }

 private:
  Bytes& bytes_;
  bool big_endian_;
  std::optional<int>& held_;
};

// A decimal number of any length, held as its first significant digits, a
// sticky digit for any nonzero digit after them, and a decimal exponent.
//
// No decimal expansion of a halfway point between two doubles has more
// than 767 significant digits, so the first 800 and a final "1" that stands
// for all the nonzero digits dropped round exactly as the whole text does.
// Leading zeros take no room.
//
// The position of the point is a count of the digits read, so its size
// stays below 2^61 for any input that can be read: that many characters
// take more than seventy years at a gigabyte a second. The exponent's own
// digits saturate at 2^62, so a saturated exponent puts the value at least
// 2^61 decades beyond the range of a double whatever the point's position:
// certainly 0 or certainly too large. The sum of the two is exact in 64
// bits; only beyond the range is it cut to a length the conversion takes.
class LongDecimal {
 public:
  static constexpr std::size_t kKeptDigits = 800;
  static constexpr std::int64_t kExponentLimit = std::int64_t{1} << 62U;
  // 0.DIGITS times ten to a power beyond this is out of range either way:
  // above 10^309 or below 10^-324.
  static constexpr std::int64_t kBeyondRange = 10'000;

  void add_integer_digit(int digit) {
    if (add_significant(digit)) {
      ++point_;
    }
  }

  void add_fraction_digit(int digit) {
    if (!add_significant(digit)) {
      --point_;  // a leading zero after the point
    }
  }

  // True once every digit to keep is there: any further one is dropped.
  [[nodiscard]] bool full() const { return kept_ == kKeptDigits; }

  // `count` digits dropped before the point, or after it; `nonzero` when
  // any of them is not 0.
  void drop_integer_digits(std::int64_t count, bool nonzero) {
    point_ += count;
    sticky_ = sticky_ || nonzero;
  }
  void drop_fraction_digits(bool nonzero) { sticky_ = sticky_ || nonzero; }

  void add_exponent_digit(int digit) {
    exponent_ =
        exponent_ > (kExponentLimit - 9) / 10 ? kExponentLimit : (exponent_ * 10) + (digit - '0');
  }

  void set_negative() { negative_ = true; }
  void set_negative_exponent() { negative_exponent_ = true; }

  // The correctly rounded double of the whole text, by std::from_chars of
  // "[-]0.DIGITS[1]eEXPONENT"; false on a range error.
  bool convert(double& value) const {
    if (kept_ == 0) {  // all zeros, whatever the exponent
      value = negative_ ? -0.0 : 0.0;
      return true;
    }
    std::array<char, kKeptDigits + 32> text{};
    char* end = text.data();
    for (const char c : std::string_view(negative_ ? "-0." : "0.")) {
      *end++ = c;
    }
    end = std::copy_n(digits_.begin(), kept_, end);
    if (sticky_) {
      *end++ = '1';
    }
    *end++ = 'e';
    const std::int64_t exponent = std::clamp(point_ + (negative_exponent_ ? -exponent_ : exponent_),
                                             -kBeyondRange, kBeyondRange);
    end = std::to_chars(end, text.data() + text.size(), exponent).ptr;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{};
  }

 private:
  // Keeps a significant digit, or counts it as dropped; false for a
  // leading zero, which is neither.
  bool add_significant(int digit) {
    if (kept_ == 0 && digit == '0') {
      return false;
    }
    if (kept_ < kKeptDigits) {
      digits_[kept_++] = static_cast<char>(digit);
    } else if (digit != '0') {
      sticky_ = true;
    }
    return true;
  }

  std::array<char, kKeptDigits> digits_{};
  std::size_t kept_ = 0;
  bool sticky_ = false;
  bool negative_ = false;
  bool negative_exponent_ = false;
  // The value is 0.DIGITS times ten to the power point_ + the exponent.
  std::int64_t point_ = 0;
  std::int64_t exponent_ = 0;
};

// What a scan found: a status and, for ok, the value.
template <typename Number>
struct Scanned {
  ReadStatus status;
  Number value{};
};

// Takes the next character if `fits` says it continues the number, and
// returns it; returns 0 and takes nothing otherwise.
template <typename Source, typename Fits>
int take_if(Source& source, Fits fits) {
  const int c = source.peek();
  if (c == EOF || !fits(c)) {
    return 0;
  }
  source.take();
  return c;
}

// Takes a run of digits that can only be dropped, with no more work each
// than a long number needs: returns how many, and whether any is not 0.
template <typename Source>
std::pair<std::int64_t, bool> take_dropped_digits(Source& source) {
  std::int64_t count = 0;
  unsigned not_zero = 0;  // the bits of any digit but 0
  for (int c = source.peek(); is_digit(c); c = source.peek()) {
    source.take();
    ++count;
    not_zero |= static_cast<unsigned>(c - '0');
    if constexpr (requires { source.take_buffered_digits(count, not_zero); }) {
      source.take_buffered_digits(count, not_zero);
    }
  }
  return {count, not_zero != 0};
}

template <typename Source>
Scanned<double> scan_double(Source& source) {
  LongDecimal number;
  if (take_if(source, is_sign) == '-') {
    number.set_negative();
  }
  bool has_digits = false;
  while (const int digit = take_if(source, is_digit)) {
    number.add_integer_digit(digit);
    has_digits = true;
    if (number.full()) {
      const auto [count, nonzero] = take_dropped_digits(source);
      number.drop_integer_digits(count, nonzero);
    }
  }
  if (take_if(source, is_point) != 0) {
    while (const int digit = take_if(source, is_digit)) {
      number.add_fraction_digit(digit);
      has_digits = true;
      if (number.full()) {
        number.drop_fraction_digits(take_dropped_digits(source).second);
      }
    }
  }
  // An exponent mark is taken after a digit even when no digits follow;
  // the conversion then ignores it ("2e" and "2e+" read 2).
  if (has_digits && take_if(source, is_exponent_mark) != 0) {
    if (take_if(source, is_sign) == '-') {
      number.set_negative_exponent();
    }
    while (const int digit = take_if(source, is_digit)) {
      number.add_exponent_digit(digit);
    }
  }
  if (!has_digits) {
    return {ReadStatus::not_a_number};
  }
  double value = 0;
  if (!number.convert(value)) {
    return {ReadStatus::out_of_range};
  }
  return {ReadStatus::ok, value};
}

template <typename Source>
Scanned<std::int32_t> scan_int(Source& source) {
  const bool negative = take_if(source, is_sign) == '-';
  // Ten significant digits at most can be in range; the rest of a longer
  // run is taken and not kept. Leading zeros do not count.
  constexpr int kMostDigits = 10;
  bool has_digits = false;
  int significant = 0;
  std::int64_t magnitude = 0;
  while (const int digit = take_if(source, is_digit)) {
    has_digits = true;
    if (significant > 0 || digit != '0') {
      if (++significant <= kMostDigits) {
        magnitude = magnitude * 10 + (digit - '0');
      }
    }
  }
  if (!has_digits) {
    return {ReadStatus::not_a_number};
  }
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (significant > kMostDigits || signed_value < std::numeric_limits<std::int32_t>::min() ||
      signed_value > std::numeric_limits<std::int32_t>::max()) {
    return {ReadStatus::out_of_range};
  }
  return {ReadStatus::ok, static_cast<std::int32_t>(signed_value)};
}

}  // namespace

NumberReader::NumberReader(std::istream& in) : in_(in), file_(c_stream_behind(in.rdbuf())) {}

ReadResult NumberReader::read_double(double& value) {
  return read([](auto& source) { return scan_double(source); }, value);
}

ReadResult NumberReader::read_int(std::int32_t& value) {
  return read([](auto& source) { return scan_int(source); }, value);
}

template <typename Scan, typename Number>
ReadResult NumberReader::read(Scan scan, Number& value) {
  reached_a_new_line_ = false;
  if (!in_.good()) {  // as the standard extractors' sentry
    in_.setstate(std::ios_base::failbit);
    return {ReadStatus::input_ended};
  }
  if (in_.tie() != nullptr) {
    in_.tie()->flush();
  }
  if (file_ != nullptr) {
    FileBytes bytes(file_);
    return read_from(bytes, scan, value);
  }
  BufferBytes bytes(*in_.rdbuf());
  return read_from(bytes, scan, value);
}

template <typename Bytes, typename Scan, typename Number>
ReadResult NumberReader::read_from(Bytes& bytes, Scan scan, Number& value) {
  if (encoding_ == Encoding::not_yet_known) {
    encoding_ = Encoding::bytes;
    if (const int mark_start = bytes.peek(); !take_mark(bytes)) {
      // A mark that breaks off is no number, as its first byte was not.
      stopped_at_ = mark_start;
      reached_a_new_line_ = true;
      at_line_start_ = false;
      return finish(bytes, {ReadStatus::not_a_number});
    }
  }
  if (encoding_ == Encoding::bytes) {
    return scan_from(bytes, scan, value);
  }
  Utf16Units<Bytes> units(bytes, encoding_ == Encoding::utf16be, held_unit_);
  return scan_from(units, scan, value);
}

template <typename Bytes>
bool NumberReader::take_mark(Bytes& bytes) {
  const int first = bytes.peek();
  if (first == 0xEF) {
    bytes.take();
    for (const int next : {0xBB, 0xBF}) {
      if (bytes.peek() != next) {
        return false;
      }
      bytes.take();
    }
    return true;
  }
  if (first == 0xFF || first == 0xFE) {
    bytes.take();
    if (bytes.peek() != (first ^ 0x01)) {  // FF FE or FE FF
      return false;
    }
    bytes.take();
    encoding_ = first == 0xFF ? Encoding::utf16le : Encoding::utf16be;
  }
  return true;
}

template <typename Source, typename Scan, typename Number>
ReadResult NumberReader::scan_from(Source& source, Scan scan, Number& value) {
  const auto note_a_look = [this](int c) {
    if (c != EOF && at_line_start_) {
      reached_a_new_line_ = true;
    }
    at_line_start_ = false;
  };
  if ((in_.flags() & std::ios_base::skipws) != 0) {
    const auto& classes = std::use_facet<std::ctype<char>>(in_.getloc());
    for (int c = source.peek();
         c >= 0 && c <= 0xFF && classes.is(std::ctype_base::space, static_cast<char>(c));
         c = source.peek()) {
      note_a_look(c);
      source.take();
      at_line_start_ = c == '\n';
    }
  }
  const int first = source.peek();
  note_a_look(first);
  if (first == EOF) {
    stopped_at_ = EOF;
    return finish(source, {ReadStatus::input_ended});
  }
  const auto scanned = scan(source);
  stopped_at_ = source.peek();
  const ReadResult result = finish(source, {scanned.status});
  if (result.status == ReadStatus::ok) {
    value = scanned.value;
  }
  return result;
}

// The stream's state after a read, and a read error that ended it, whatever
// was taken: the number may go on beyond what could be read.
template <typename Source>
ReadResult NumberReader::finish(Source& source, ReadResult result) {
  if (source.peek() == EOF) {
    in_.setstate(std::ios_base::eofbit);
    if (source.error() != 0) {
      result = {ReadStatus::read_failed, source.error()};
    }
  }
  if (result.status == ReadStatus::read_failed) {
    in_.setstate(std::ios_base::failbit | std::ios_base::badbit);
  } else if (result.status != ReadStatus::ok) {
    in_.setstate(std::ios_base::failbit);
  }
  return result;
}

}  // namespace cpower
