#include "number_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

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

// Produces a head, `count` copies of `fill` and a tail, piece by piece,
// without ever holding the whole text; a run of the fill comes a chunk at
// a time, so that a billion of them take seconds.
class LazyBuffer : public std::streambuf {
 public:
  LazyBuffer(std::string head, char fill, std::size_t count, std::string tail)
      : head_(std::move(head)), fill_(fill), count_(count), tail_(std::move(tail)) {}

 protected:
  int_type underflow() override {
    const std::size_t fill_end = head_.size() + count_;
    const std::size_t end = fill_end + tail_.size();
    std::size_t size = 0;
    if (position_ >= head_.size() && position_ < fill_end) {
      size = std::min(chunk_.size(), fill_end - position_);
      std::fill_n(chunk_.begin(), size, fill_);
      position_ += size;
    } else {
      for (; size < chunk_.size() && position_ < end &&
             (position_ < head_.size() || position_ >= fill_end);
           ++position_) {
        chunk_[size++] = position_ < head_.size() ? head_[position_] : tail_[position_ - fill_end];
      }
    }
    setg(chunk_.data(), chunk_.data(), chunk_.data() + size);
    return size == 0 ? traits_type::eof() : traits_type::to_int_type(chunk_[0]);
  }

 private:
  std::string head_;
  char fill_;
  std::size_t count_;
  std::string tail_;
  std::size_t position_ = 0;
  std::array<char, 1U << 16U> chunk_{};
};

constexpr std::size_t kMillion = 1'000'000;

TEST(ReadDouble, RoundsAsTheWholeTextOfAnyLengthSays) {
  // In the order of the text it stands for.
  struct LongCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
    const char* what;
    const char* head;
    char fill;
    const char* tail;
    ReadResult result;
    double value;
    std::size_t count = kMillion;  // of the fill
  };
  constexpr std::size_t kBillion = 1'000'000'000;
  // 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2.
  const LongCase cases[] = {
      {"halfway, then a nonzero digit far on", "9007199254740993.", '0', "1 7", ReadResult::ok,
       9007199254740994.0},
      {"exactly halfway: to even", "9007199254740993.", '0', " 7", ReadResult::ok,
       9007199254740992.0},
      {"dropped digits before the point", "1", '0', "e-1000000 7", ReadResult::ok, 1.0},
      {"zeros after the point", "0.", '0', "25e1000000 7", ReadResult::ok, 0.25},
      {"an exponent's leading zeros", "1e", '0', "1 7", ReadResult::ok, 10.0},
      {"an exponent beyond any range", "1e", '9', " 7", ReadResult::out_of_range, kUntouched},
      {"underflow", "1e-", '9', " 7", ReadResult::out_of_range, kUntouched},
      {"zero with a huge exponent", "0.", '0', "e99999999999999999999 7", ReadResult::ok, 0.0},
      // An exponent beyond a billion, and a point as far away the other way:
      // only their sum counts.
      {"a billion dropped digits, a billion down", "1", '0', "e-1000000005 7", ReadResult::ok, 1e5,
       kBillion + 10},
      {"a billion zeros after the point, a billion up", "0.", '0', "15e1000000401 7",
       ReadResult::ok, 1.5, kBillion + 400},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.what);
    LazyBuffer buffer(c.head, c.fill, c.count, c.tail);
    std::istream in(&buffer);
    double value = kUntouched;
    EXPECT_EQ(read_double(in, value), c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(rest_of(in), " 7");
  }
}

TEST(ReadInt, TakesAnyRunOfDigitsInBoundedMemory) {
  LazyBuffer zeros("", '0', kMillion, "3 7");
  std::istream leading_zeros(&zeros);
  std::int32_t value = kUntouchedInt;
  EXPECT_EQ(read_int(leading_zeros, value), ReadResult::ok);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(rest_of(leading_zeros), " 7");

  LazyBuffer nines("-", '9', kMillion, " 7");
  std::istream too_long(&nines);
  value = kUntouchedInt;
  EXPECT_EQ(read_int(too_long, value), ReadResult::out_of_range);
  EXPECT_EQ(value, kUntouchedInt);
  EXPECT_EQ(rest_of(too_long), " 7");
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
