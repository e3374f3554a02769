#include "number_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "reader_cases.hpp"

namespace {

using cpower::read_double;
using cpower::read_int;
using cpower::ReadResult;

using namespace cpower::reader_cases;

std::string rest_of(std::istream& in) {
  in.clear();
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReadDouble, TakesTheLongestNumberAndConvertsWhatFormsOne) {
  for (const DoubleCase& c : kDoubleCases) {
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
  for (const IntCase& c : kIntCases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
    std::istringstream in(c.input);
    std::int32_t value = kUntouchedInt;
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
