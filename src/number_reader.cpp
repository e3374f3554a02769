#include "number_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

namespace cpower {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }

// Takes characters from the stream while they can continue a number, and
// stops before the first one that cannot. It keeps none of them: each
// reader keeps what it needs, in bounded memory.
class Scanner {
 public:
  explicit Scanner(std::istream& in) : in_(in), buffer_(*in.rdbuf()) {}

  // Takes the next character if `fits` says it continues the number, and
  // returns it; returns 0 and takes nothing otherwise.
  char take_if(bool (*fits)(int)) {
    const int c = buffer_.sgetc();
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios_base::eofbit);
      return 0;
    }
    if (!fits(c)) {
      return 0;
    }
    buffer_.sbumpc();
    return static_cast<char>(c);
  }

 private:
  std::istream& in_;
  std::streambuf& buffer_;
};

ReadResult fail(std::istream& in, ReadResult why) {
  in.setstate(std::ios_base::failbit);
  return why;
}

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

  void add_integer_digit(char digit) {
    if (add_significant(digit)) {
      ++point_;
    }
  }

  void add_fraction_digit(char digit) {
    if (!add_significant(digit)) {
      --point_;  // a leading zero after the point
    }
  }

  void add_exponent_digit(char digit) {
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
    for (std::size_t i = 0; i < kept_; ++i) {
      *end++ = digits_[i];
    }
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
  bool add_significant(char digit) {
    if (kept_ == 0 && digit == '0') {
      return false;
    }
    if (kept_ < kKeptDigits) {
      digits_[kept_++] = digit;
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

}  // namespace

ReadResult read_double(std::istream& in, double& value) {
  const std::istream::sentry ready(in);
  if (!ready) {
    return ReadResult::input_ended;
  }
  Scanner scanner(in);
  LongDecimal number;
  if (scanner.take_if(is_sign) == '-') {
    number.set_negative();
  }
  bool has_digits = false;
  while (const char digit = scanner.take_if(is_digit)) {
    number.add_integer_digit(digit);
    has_digits = true;
  }
  if (scanner.take_if([](int c) { return c == '.'; }) != 0) {
    while (const char digit = scanner.take_if(is_digit)) {
      number.add_fraction_digit(digit);
      has_digits = true;
    }
  }
  // An exponent mark is taken after a digit even when no digits follow;
  // the conversion then ignores it ("2e" and "2e+" read 2).
  if (has_digits && scanner.take_if([](int c) { return c == 'e' || c == 'E'; }) != 0) {
    if (scanner.take_if(is_sign) == '-') {
      number.set_negative_exponent();
    }
    while (const char digit = scanner.take_if(is_digit)) {
      number.add_exponent_digit(digit);
    }
  }
  if (!has_digits) {
    return fail(in, ReadResult::not_a_number);
  }
  double converted = 0;
  if (!number.convert(converted)) {
    return fail(in, ReadResult::out_of_range);
  }
  value = converted;
  return ReadResult::ok;
}

ReadResult read_int(std::istream& in, std::int32_t& value) {
  const std::istream::sentry ready(in);
  if (!ready) {
    return ReadResult::input_ended;
  }
  Scanner scanner(in);
  const bool negative = scanner.take_if(is_sign) == '-';
  // Ten significant digits at most can be in range; the rest of a longer
  // run is taken and not kept. Leading zeros do not count.
  constexpr int kMostDigits = 10;
  bool has_digits = false;
  int significant = 0;
  std::int64_t magnitude = 0;
  while (const char digit = scanner.take_if(is_digit)) {
    has_digits = true;
    if (significant > 0 || digit != '0') {
      if (++significant <= kMostDigits) {
        magnitude = magnitude * 10 + (digit - '0');
      }
    }
  }
  if (!has_digits) {
    return fail(in, ReadResult::not_a_number);
  }
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (significant > kMostDigits || signed_value < std::numeric_limits<std::int32_t>::min() ||
      signed_value > std::numeric_limits<std::int32_t>::max()) {
    return fail(in, ReadResult::out_of_range);
  }
  value = static_cast<std::int32_t>(signed_value);
  return ReadResult::ok;
}

}  // namespace cpower
