#include "number_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using cpower::read_double;
using cpower::read_int;
using cpower::ReadResult;

constexpr double kUntouched = -12345.0;

std::string rest_of(std::istream& in) {
  in.clear();
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DoubleCase {
  const char* input;
  ReadResult result;
  double value;  // kUntouched where the read must leave it alone
  const char* rest;
};

TEST(ReadDouble, TakesTheLongestNumberAndConvertsWhatFormsOne) {
  const DoubleCase cases[] = {
      {"3 4 2", ReadResult::ok, 3, " 4 2"},
      {"  \t\r\n\v\f-2.5\r\n", ReadResult::ok, -2.5, "\r\n"},
      {"+7", ReadResult::ok, 7, ""},
      {"1.2.3", ReadResult::ok, 1.2, ".3"},
      {".3\n", ReadResult::ok, 0.3, "\n"},
      {"5.", ReadResult::ok, 5, ""},
      {"-0", ReadResult::ok, -0.0, ""},
      {"1e3x", ReadResult::ok, 1000, "x"},
      {"2.5E-1", ReadResult::ok, 0.25, ""},
      // The exponent mark is taken after a digit even when no exponent
      // follows; the part that does not convert is dropped.
      {"2e", ReadResult::ok, 2, ""},
      {"2e+", ReadResult::ok, 2, ""},
      {"2e-x", ReadResult::ok, 2, "x"},
      {"2e5e", ReadResult::ok, 2e5, "e"},
      {"0x1A", ReadResult::ok, 0, "x1A"},
      {"1,5", ReadResult::ok, 1, ",5"},
      {"1e-310", ReadResult::ok, 1e-310, ""},  // subnormal, still in range
      {"00012.50", ReadResult::ok, 12.5, ""},
      // Nothing that converts.
      {",5", ReadResult::not_a_number, kUntouched, ",5"},
      {"x", ReadResult::not_a_number, kUntouched, "x"},
      {"inf", ReadResult::not_a_number, kUntouched, "inf"},
      {"nan", ReadResult::not_a_number, kUntouched, "nan"},
      {"-", ReadResult::not_a_number, kUntouched, ""},
      {"+x", ReadResult::not_a_number, kUntouched, "x"},
      {".", ReadResult::not_a_number, kUntouched, ""},
      {".e5", ReadResult::not_a_number, kUntouched, "e5"},
      {"-.", ReadResult::not_a_number, kUntouched, ""},
      // Beyond a double: the conversion reports a range error.
      {"1e309", ReadResult::out_of_range, kUntouched, ""},
      {"-1e400 ", ReadResult::out_of_range, kUntouched, " "},
      {"1e-400", ReadResult::out_of_range, kUntouched, ""},
      // No number before the end.
      {"", ReadResult::input_ended, kUntouched, ""},
      {" \r\n\t", ReadResult::input_ended, kUntouched, ""},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
    std::istringstream in(c.input);
    double value = kUntouched;
    EXPECT_EQ(read_double(in, value), c.result);
    EXPECT_EQ(in.fail(), c.result != ReadResult::ok);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    EXPECT_EQ(rest_of(in), c.rest);
  }
}

TEST(ReadInt, TakesSignAndDecimalDigitsWithinThirtyTwoBits) {
  struct Case {
    const char* input;
    ReadResult result;
    std::int32_t value;
    const char* rest;
  };
  constexpr std::int32_t untouched = 777;
  const Case cases[] = {
      {"2\n", ReadResult::ok, 2, "\n"},
      {" -15 ", ReadResult::ok, -15, " "},
      {"+3", ReadResult::ok, 3, ""},
      {"2.5", ReadResult::ok, 2, ".5"},
      {"2e3", ReadResult::ok, 2, "e3"},
      {"0x10", ReadResult::ok, 0, "x10"},
      {"007", ReadResult::ok, 7, ""},
      {"2147483647", ReadResult::ok, 2147483647, ""},
      {"-2147483648", ReadResult::ok, -2147483647 - 1, ""},
      {"2147483648", ReadResult::out_of_range, untouched, ""},
      {"-2147483649", ReadResult::out_of_range, untouched, ""},
      {"99999999999999999999 1", ReadResult::out_of_range, untouched, " 1"},
      {"-", ReadResult::not_a_number, untouched, ""},
      {"+-1", ReadResult::not_a_number, untouched, "-1"},
      {".5", ReadResult::not_a_number, untouched, ".5"},
      {"x", ReadResult::not_a_number, untouched, "x"},
      {"\n\n", ReadResult::input_ended, untouched, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
    std::istringstream in(c.input);
    std::int32_t value = untouched;
    EXPECT_EQ(read_int(in, value), c.result);
    EXPECT_EQ(in.fail(), c.result != ReadResult::ok);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(rest_of(in), c.rest);
  }
}

TEST(ReadDouble, FlushesTheTiedOutputBeforeReading) {
  struct SyncCounter : std::stringbuf {
    int syncs = 0;
    int sync() override {
      ++syncs;
      return 0;
    }
  } prompt_buffer;
  std::ostream prompt(&prompt_buffer);
  std::istringstream in("4");
  in.tie(&prompt);
  prompt << "y = ";
  double value = 0;
  ASSERT_EQ(read_double(in, value), ReadResult::ok);
  EXPECT_EQ(prompt_buffer.syncs, 1);
}

TEST(ReadDouble, IgnoresTheStreamLocaleDecimalPoint) {
  // A locale whose decimal point is a comma must not change what is read.
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  std::istringstream in("1.5 2,5");
  in.imbue(std::locale(std::locale::classic(), new CommaPoint));
  double value = 0;
  ASSERT_EQ(read_double(in, value), ReadResult::ok);
  EXPECT_EQ(value, 1.5);
  ASSERT_EQ(read_double(in, value), ReadResult::ok);
  EXPECT_EQ(value, 2);
}

}  // namespace
