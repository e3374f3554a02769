// Reading the calculator's numbers from a stream.
//
// Unlike the standard extractors these take exactly the longest piece of
// text that fits a number, convert as much of it as forms one (so "2e" reads
// 2 and consumes the "e"), never touch the variable on a failure, and hold a
// number of any length in bounded memory. The number itself does not depend
// on the stream's or the global locale: "." is the decimal point and the
// digits are ASCII. The white space before it is skipped by the stream's
// sentry, so it follows the stream's character classes and its skipws flag.
#pragma once

#include <cstdint>
#include <istream>

namespace cpower {

enum class ReadResult : std::uint8_t {
  ok,
  not_a_number,  // nothing taken that converts: a letter, a lone sign or point
  out_of_range,  // a real beyond the range of a double, an int beyond 32 bits
  input_ended,   // the stream ended (or had failed) before a number
};

// Both skip leading white space first, flushing the stream's tied output.
// On success the value is stored; otherwise it is left as it was and the
// stream's failbit is set. eofbit is set whenever the end of input is met.

// [+-] digits with at most one "." [(e|E) [+-] digits], after at least one digit.
ReadResult read_double(std::istream& in, double& value);

// [+-] decimal digits, from -2147483648 to 2147483647.
ReadResult read_int(std::istream& in, std::int32_t& value);

}  // namespace cpower
