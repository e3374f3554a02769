#include "number_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace cpower {

namespace {

// A UTF-16 code unit beyond ASCII: a character, but none that a number or
// white space is made of.
constexpr int kBeyondAscii = 0x100;

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }
bool is_point(int c) { return c == '.'; }
bool is_exponent_mark(int c) { return c == 'e' || c == 'E'; }

bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// UTF-16 code units from a source of bytes, in either byte order; a unit
// beyond ASCII, and a last byte that makes no unit, is kBeyondAscii. The
// unit looked at and not taken is held in `held` between reads, as it
// cannot go back to the stream as one character.
class Utf16Units {
 public:
  Utf16Units(ByteSource& bytes, bool big_endian, std::optional<int>& held)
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
        if (bytes_.error().code != 0) {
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
  [[nodiscard]] SystemError error() const { return bytes_.error(); }

 private:
  ByteSource& bytes_;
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

  // True while no digit but 0 has come: a 0 now is a leading zero.
  [[nodiscard]] bool no_significant_digit() const { return kept_ == 0; }
  // `count` leading zeros after the point.
  void add_leading_fraction_zeros(std::int64_t count) { point_ -= count; }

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
// Bytes are taken from the source's window a run at a time.
template <typename Source>
ByteSource::DigitRun take_dropped_digits(Source& source) {
  if constexpr (std::is_same_v<Source, ByteSource>) {
    return source.take_digits();
  } else {
    ByteSource::DigitRun run;
    unsigned not_zero = 0;  // the bits of any digit but 0
    for (int c = source.peek(); is_digit(c); c = source.peek()) {
      source.take();
      ++run.count;
      not_zero |= static_cast<unsigned>(c - '0');
    }
    run.nonzero = not_zero != 0;
    return run;
  }
}

// Takes a run of '0': returns how many. Bytes are taken from the source's
// window a run at a time.
template <typename Source>
std::int64_t take_zeros(Source& source) {
  if constexpr (std::is_same_v<Source, ByteSource>) {
    return source.take_zeros();
  } else {
    std::int64_t count = 0;
    for (; source.peek() == '0'; ++count) {
      source.take();
    }
    return count;
  }
}

template <typename Source>
Scanned<double> scan_double(Source& source) {
  LongDecimal number;
  if (take_if(source, is_sign) == '-') {
    number.set_negative();
  }
  // Leading zeros count for nothing before the point.
  bool has_digits = take_zeros(source) != 0;
  while (const int digit = take_if(source, is_digit)) {
    number.add_integer_digit(digit);
    has_digits = true;
    if (number.full()) {
      const ByteSource::DigitRun dropped = take_dropped_digits(source);
      number.drop_integer_digits(dropped.count, dropped.nonzero);
    }
  }
  if (take_if(source, is_point) != 0) {
    if (number.no_significant_digit()) {
      const std::int64_t zeros = take_zeros(source);
      number.add_leading_fraction_zeros(zeros);
      has_digits = has_digits || zeros != 0;
    }
    while (const int digit = take_if(source, is_digit)) {
      number.add_fraction_digit(digit);
      has_digits = true;
      if (number.full()) {
        number.drop_fraction_digits(take_dropped_digits(source).nonzero);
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
  bool has_digits = take_zeros(source) != 0;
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

// A read error that ended the read, whatever was taken, is its result:
// the number may go on beyond what could be read.
template <typename Source>
ReadResult finish(Source& source, ReadResult result) {
  if (source.peek() == EOF && source.error().code != 0) {
    result.status = ReadStatus::read_failed;
    result.error = source.error();
  }
  return result;
}

}  // namespace

ReadResult NumberReader::read_double(double& value) {
  return read([](auto& source) { return scan_double(source); }, value);
}

ReadResult NumberReader::read_int(std::int32_t& value) {
  return read([](auto& source) { return scan_int(source); }, value);
}

template <typename Scan, typename Number>
ReadResult NumberReader::read(Scan scan, Number& value) {
  const ByteSource::Hold hold(source_);
  if (encoding_ == Encoding::not_yet_known) {
    encoding_ = Encoding::bytes;
    if (const int mark_start = source_.peek(); !take_mark()) {
      // A mark that breaks off is no number, as its first byte was not.
      at_line_start_ = false;
      return finish(source_, {ReadStatus::not_a_number, {}, mark_start, true});
    }
  }
  if (encoding_ == Encoding::bytes) {
    return scan_from(source_, scan, value);
  }
  Utf16Units units(source_, encoding_ == Encoding::utf16be, held_unit_);
  return scan_from(units, scan, value);
}

bool NumberReader::take_mark() {
  const auto take_byte = [this](int expected) {
    if (source_.peek() != expected) {
      return false;
    }
    source_.take();
    return true;
  };
  const int first = source_.peek();
  if (first == 0xEF) {
    source_.take();
    return take_byte(0xBB) && take_byte(0xBF);
  }
  if (first == 0xFF || first == 0xFE) {
    source_.take();
    if (!take_byte(first ^ 0x01)) {  // FF FE or FE FF
      return false;
    }
    encoding_ = first == 0xFF ? Encoding::utf16le : Encoding::utf16be;
  }
  return true;
}

template <typename Source, typename Scan, typename Number>
ReadResult NumberReader::scan_from(Source& source, Scan scan, Number& value) {
  ReadResult result;
  const auto note_a_look = [this, &result](int c) {
    if (c != EOF && at_line_start_) {
      result.reached_a_new_line = true;
    }
    at_line_start_ = false;
  };
  for (int c = source.peek(); is_space(c); c = source.peek()) {
    note_a_look(c);
    source.take();
    at_line_start_ = c == '\n';
  }
  const int first = source.peek();
  note_a_look(first);
  if (first == EOF) {
    result.status = ReadStatus::input_ended;
    return finish(source, result);
  }
  const auto scanned = scan(source);
  result.status = scanned.status;
  result.stopped_at = source.peek();
  result = finish(source, result);
  if (result.status == ReadStatus::ok) {
    value = scanned.value;
  }
  return result;
}

}  // namespace cpower
