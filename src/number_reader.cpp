#include "number_reader.hpp"

#include <charconv>
#include <string>
#include <system_error>

namespace cpower {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Takes characters from the stream while they can continue a number of the
// given shape, and stops before the first one that cannot.
class NumberScanner {
 public:
  explicit NumberScanner(std::istream& in) : in_(in), buffer_(*in.rdbuf()) {}

  bool take_if(bool (*fits)(int)) {
    const int c = buffer_.sgetc();
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios_base::eofbit);
      return false;
    }
    if (!fits(c)) {
      return false;
    }
    text_.push_back(static_cast<char>(c));
    buffer_.sbumpc();
    return true;
  }

  bool take_sign() {
    return take_if([](int c) { return c == '+' || c == '-'; });
  }

  // Digits; returns how many were taken.
  std::size_t take_digits() {
    std::size_t count = 0;
    while (take_if(is_digit)) {
      ++count;
    }
    return count;
  }

  // The text taken, without a leading "+", which std::from_chars refuses.
  [[nodiscard]] std::string_view number_text() const {
    std::string_view text = text_;
    if (!text.empty() && text.front() == '+') {
      text.remove_prefix(1);
    }
    return text;
  }

 private:
  std::istream& in_;
  std::streambuf& buffer_;
  std::string text_;
};

template <typename Number>
ReadResult convert(std::istream& in, std::string_view text, Number& value) {
  Number converted{};
  // For a double, from_chars stops where the text stops forming a number
  // ("2e+" gives 2); what it leaves of the taken text is dropped.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), converted);
  if (error == std::errc::invalid_argument) {
    in.setstate(std::ios_base::failbit);
    return ReadResult::not_a_number;
  }
  if (error == std::errc::result_out_of_range) {
    in.setstate(std::ios_base::failbit);
    return ReadResult::out_of_range;
  }
  value = converted;
  return ReadResult::ok;
}

}  // namespace

ReadResult read_double(std::istream& in, double& value) {
  const std::istream::sentry ready(in);
  if (!ready) {
    return ReadResult::input_ended;
  }
  NumberScanner scanner(in);
  scanner.take_sign();
  std::size_t digits = scanner.take_digits();
  if (scanner.take_if([](int c) { return c == '.'; })) {
    digits += scanner.take_digits();
  }
  if (digits > 0 && scanner.take_if([](int c) { return c == 'e' || c == 'E'; })) {
    scanner.take_sign();
    scanner.take_digits();
  }
  return convert(in, scanner.number_text(), value);
}

ReadResult read_int(std::istream& in, std::int32_t& value) {
  const std::istream::sentry ready(in);
  if (!ready) {
    return ReadResult::input_ended;
  }
  NumberScanner scanner(in);
  scanner.take_sign();
  scanner.take_digits();
  return convert(in, scanner.number_text(), value);
}

}  // namespace cpower
