#include "number_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_source.hpp"
#include "reader_cases.hpp"
#include "test_system.hpp"  // the system's, as CMake chooses

namespace {

using cpower::ByteSource;
using cpower::NumberReader;
using cpower::ReadResult;
using cpower::ReadStatus;

using namespace cpower::reader_cases;

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
constexpr std::int32_t kMinInt32 = std::numeric_limits<std::int32_t>::min();

// A C stream that reads `text`, and fails with `error` once `readable`
// bytes of it have been read, as a pipe left non-blocking or a failing
// disk does.
std::FILE* failing_c_stream(std::string text, std::size_t readable, int error) {
  return cpower::test_streams::reading_stream(
      [text = std::move(text), readable, error, position = std::size_t{0}](
          char* buffer, std::size_t size) mutable -> ssize_t {
        const std::size_t end = std::min(text.size(), readable);
        if (position >= end && end < text.size()) {
          errno = error;
          return -1;
        }
        const std::size_t count = std::min(size, end - position);
        std::memcpy(buffer, text.data() + position, count);
        position += count;
        return static_cast<ssize_t>(count);
      });
}

// What the reader reads from: a buffer in memory, or a C stream, as
// standard input is.
enum class Path : std::uint8_t { memory, c_stream };
constexpr std::array kPaths = {Path::memory, Path::c_stream};

class Input {
 public:
  Input(Path path, std::string text, std::size_t readable = kAll, int error = 0)
      : text_(std::move(text)) {
    if (path == Path::memory) {
      source_ = std::make_unique<ByteSource>(std::string_view(text_));
    } else {
      file_ = failing_c_stream(text_, readable, error);
      source_ = std::make_unique<ByteSource>(file_);
    }
  }
  explicit Input(std::FILE* file) : file_(file), source_(std::make_unique<ByteSource>(file_)) {}
  ~Input() {
    if (file_ != nullptr) {
      std::fclose(file_);
    }
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  Input(Input&&) = delete;
  Input& operator=(Input&&) = delete;

  ByteSource& source() { return *source_; }

  // What is left for whoever reads the input next.
  std::string rest() {
    if (file_ == nullptr) {
      return std::string(source_->unread());
    }
    std::string rest;
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
      rest += static_cast<char>(c);
    }
    return rest;
  }

 private:
  std::string text_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<ByteSource> source_;
};

const char* name_of(Path path) { return path == Path::memory ? "memory" : "C stream"; }

// The character that a read which leaves `rest` stopped at.
int first_of(std::string_view rest) {
  return rest.empty() ? EOF : static_cast<unsigned char>(rest.front());
}

TEST(ReadDouble, TakesTheLongestNumberAndConvertsWhatFormsOne) {
  for (const Path path : kPaths) {
    for (const DoubleCase& c : kDoubleCases) {
      SCOPED_TRACE(testing::Message() << name_of(path) << ", input \"" << c.input << "\"");
      Input input(path, c.input);
      NumberReader reader(input.source());
      double value = kUntouched;
      const ReadResult read = reader.read_double(value);
      EXPECT_EQ(read.status, c.result);
      EXPECT_EQ(read.error.code, 0);
      EXPECT_EQ(read.stopped_at, first_of(c.rest));
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(std::signbit(value), std::signbit(c.value));
      EXPECT_EQ(input.rest(), c.rest);
    }
  }
}

TEST(ReadInt, TakesSignAndDecimalDigitsWithinThirtyTwoBits) {
  for (const Path path : kPaths) {
    for (const IntCase& c : kIntCases) {
      SCOPED_TRACE(testing::Message() << name_of(path) << ", input \"" << c.input << "\"");
      Input input(path, c.input);
      NumberReader reader(input.source());
      std::int32_t value = kUntouchedInt;
      const ReadResult read = reader.read_int(value);
      EXPECT_EQ(read.status, c.result);
      EXPECT_EQ(read.error.code, 0);
      EXPECT_EQ(read.stopped_at, first_of(c.rest));
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(input.rest(), c.rest);
    }
  }
}

// Reads x, y and n as the dialogue does, and tells what was read up to the
// first failure: "3 4 2", or "3 4 input_ended".
std::string read_three(ByteSource& in) {
  NumberReader reader(in);
  std::ostringstream read;
  double real = 0;
  std::int32_t power = 0;
  for (int i = 0; i < 3; ++i) {
    const ReadResult result = i < 2 ? reader.read_double(real) : reader.read_int(power);
    if (i > 0) {
      read << ' ';
    }
    switch (result.status) {
      case ReadStatus::ok:
        read << (i < 2 ? real : power);
        continue;
      case ReadStatus::not_a_number:
        read << "not_a_number";
        break;
      case ReadStatus::out_of_range:
        read << "out_of_range";
        break;
      case ReadStatus::input_ended:
        read << "input_ended";
        break;
      case ReadStatus::read_failed:
        read << "read_failed: " << std::strerror(result.error.code);
        break;
    }
    break;
  }
  return read.str();
}

std::string utf16le(std::string_view ascii) {
  std::string units;
  for (const char c : ascii) {
    units += c;
    units += '\0';
  }
  return units;
}

std::string utf16be(std::string_view ascii) {
  std::string units;
  for (const char c : ascii) {
    units += '\0';
    units += c;
  }
  return units;
}

TEST(NumberReader, TakesAByteOrderMarkAtTheStartForTheEncoding) {
  const std::string utf8_mark = "\xEF\xBB\xBF";
  const std::string le_mark = "\xFF\xFE";
  const std::string be_mark = "\xFE\xFF";
  const struct {
    const char* what;
    std::string input;
    const char* read;
  } cases[] = {
      {"UTF-8", utf8_mark + "3 4 2", "3 4 2"},
      {"UTF-8, nothing after it", utf8_mark, "input_ended"},
      {"UTF-16LE, as Notepad writes it", le_mark + utf16le("3\r\n4\r\n2\r\n"), "3 4 2"},
      {"UTF-16BE", be_mark + utf16be("-1.5e1 .25 -7"), "-15 0.25 -7"},
      {"UTF-16LE, a decimal comma", le_mark + utf16le("1,5"), "1 not_a_number"},
      // Only ASCII forms a number: U+0433 is 33 04, and U+3233 33 32.
      {"UTF-16LE, a letter whose low byte is a digit", le_mark + utf16le("2") + "\x33\x04",
       "2 not_a_number"},
      {"UTF-16LE, a unit whose bytes are digits", le_mark + "32", "not_a_number"},
      {"UTF-16LE, a last byte that makes no unit", le_mark + utf16le("3 4 ") + "2",
       "3 4 not_a_number"},
      // Anywhere else, and broken off, the bytes are what they are.
      {"a mark after white space", " " + utf8_mark + "3 4 2", "not_a_number"},
      {"a second UTF-8 mark", utf8_mark + utf8_mark + "3", "not_a_number"},
      {"UTF-8 broken off",
       "\xEF\xBB"
       "3 4 2",
       "not_a_number"},
      {"UTF-16 broken off",
       "\xFE"
       "3 4 2",
       "not_a_number"},
      {"two FF",
       "\xFF\xFF"
       "3 4 2",
       "not_a_number"},
      {"no mark", "3 4 2", "3 4 2"},
  };
  for (const Path path : kPaths) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << name_of(path) << ", " << c.what);
      Input input(path, c.input);
      EXPECT_EQ(read_three(input.source()), c.read);
    }
  }
}

TEST(NumberReader, ReportsAReadErrorWhereverItComes) {
  if (const char* reason = cpower::test_system::kNoFailingReads) {
    GTEST_SKIP() << reason;
  }
  const struct {
    const char* what;
    std::string input;
    std::size_t readable;
    int error;
    const char* read;
  } cases[] = {
      // The digits read so far are no number: the user's n may be 25.
      {"in the middle of a number", "3 4 25\n", 5, EAGAIN,
       "3 4 read_failed: Resource temporarily unavailable"},
      {"before a number, in white space", "3 4   2", 5, EIO, "3 4 read_failed: Input/output error"},
      {"at the start", "3 4 2", 0, EISDIR, "read_failed: Is a directory"},
      {"in an exponent", "3e15 4 2", 2, EIO, "read_failed: Input/output error"},
      {"in a mark",
       "\xEF\xBB\xBF"
       "3 4 2",
       1, EIO, "read_failed: Input/output error"},
      {"in a UTF-16 unit", "\xFF\xFE" + utf16le("3 4 2"), 7, EIO,
       "3 read_failed: Input/output error"},
      {"none: the input ends", "3 4 2", kAll, 0, "3 4 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Input input(Path::c_stream, c.input, c.readable, c.error);
    EXPECT_EQ(read_three(input.source()), c.read);
    EXPECT_EQ(input.source().error().code, c.error);
  }
}

TEST(NumberReader, TellsWhetherAReadReachedALineNoEarlierReadLookedAt) {
  // On an echoing terminal such a line was typed after the prompt, and
  // its Enter ended the prompt's line on the screen.
  const struct {
    const char* input;
    int reads_before;  // that succeed, before the one looked at
    bool reached;
  } cases[] = {
      {"abc\n", 0, true},     // typed at x
      {"1,5\n", 1, false},    // y meets the rest of x's line
      {"3 4 x\n", 2, false},  // and n
      {"3\nabc\n", 1, true},  // y's own line
      {"", 0, false},         // the input ended at x: nothing typed
      {"3\n", 1, false},      // ... and at y
      {"3\n \n", 1, true},    // y took a line of white space
      {"\n\nx", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
    ByteSource in(c.input);
    NumberReader reader(in);
    double value = 0;
    for (int i = 0; i < c.reads_before; ++i) {
      ASSERT_EQ(reader.read_double(value).status, ReadStatus::ok);
    }
    const ReadResult read = reader.read_double(value);
    EXPECT_NE(read.status, ReadStatus::ok);
    EXPECT_EQ(read.reached_a_new_line, c.reached);
  }
}

TEST(NumberReader, TellsWhereAReadStopped) {
  ByteSource in("1,5");
  NumberReader reader(in);
  double value = 0;
  ReadResult read = reader.read_double(value);
  ASSERT_EQ(read.status, ReadStatus::ok);
  EXPECT_EQ(read.stopped_at, ',');
  read = reader.read_double(value);
  EXPECT_EQ(read.status, ReadStatus::not_a_number);
  EXPECT_EQ(read.stopped_at, ',');
}

TEST(NumberReader, TellsOfAByteOrderMarkThatBreaksOffAtItsFirstByte) {
  for (const Path path : kPaths) {
    for (const std::string input : {"\xEF,5", "\xEF\xBB,5", "\xFE,5", "\xFF,5"}) {
      SCOPED_TRACE(testing::Message() << name_of(path) << ", " << input);
      Input in(path, input);
      double value = kUntouched;
      const ReadResult read = NumberReader(in.source()).read_double(value);
      EXPECT_EQ(read.status, ReadStatus::not_a_number);
      EXPECT_EQ(read.stopped_at, static_cast<unsigned char>(input.front()));
      EXPECT_EQ(in.rest(), ",5");
    }
  }
}

// A C stream of a head, `count` copies of `fill` and a tail, made piece by
// piece, without ever holding the whole text, so that a billion digits take
// seconds.
std::FILE* lazy_c_stream(std::string head, char fill, std::size_t count, std::string tail) {
  return cpower::test_streams::reading_stream(
      [head = std::move(head), fill, count, tail = std::move(tail), position = std::size_t{0}](
          char* buffer, std::size_t size) mutable {
        const std::size_t fill_end = head.size() + count;
        const std::size_t end = fill_end + tail.size();
        std::size_t made = 0;
        if (position >= head.size() && position < fill_end) {
          made = std::min(size, fill_end - position);
          std::fill_n(buffer, made, fill);
          position += made;
        } else {
          for (; made < size && position < end && (position < head.size() || position >= fill_end);
               ++position) {
            buffer[made++] = position < head.size() ? head[position] : tail[position - fill_end];
          }
        }
        return static_cast<ssize_t>(made);
      });
}

constexpr std::size_t kMillion = 1'000'000;

// A number of many digits, in the order of the text it stands for.
struct LongCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  const char* what;
  const char* head;
  char fill;
  const char* tail;
  ReadStatus result;
  double value;
  std::size_t count = kMillion;  // of the fill
};

// Reads `c` from a C stream, whose long runs of digits are taken across
// many refills of its buffer, and up to a million digits from memory too.
void expect_long_read(const LongCase& c) {
  SCOPED_TRACE(c.what);
  Input input(lazy_c_stream(c.head, c.fill, c.count, c.tail));
  double value = kUntouched;
  EXPECT_EQ(NumberReader(input.source()).read_double(value).status, c.result);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(input.rest(), " 7");
  if (c.count <= kMillion) {
    SCOPED_TRACE("memory");
    Input in_memory(Path::memory, c.head + std::string(c.count, c.fill) + c.tail);
    value = kUntouched;
    EXPECT_EQ(NumberReader(in_memory.source()).read_double(value).status, c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(in_memory.rest(), " 7");
  }
}

TEST(ReadDouble, RoundsAsTheWholeTextOfAnyLengthSays) {
  // 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2.
  const LongCase cases[] = {
      {"halfway, then a nonzero digit far on", "9007199254740993.", '0', "1 7", ReadStatus::ok,
       9007199254740994.0},
      {"exactly halfway: to even", "9007199254740993.", '0', " 7", ReadStatus::ok,
       9007199254740992.0},
      {"dropped digits before the point", "1", '0', "e-1000000 7", ReadStatus::ok, 1.0},
      {"zeros after the point", "0.", '0', "25e1000000 7", ReadStatus::ok, 0.25},
      {"an exponent's leading zeros", "1e", '0', "1 7", ReadStatus::ok, 10.0},
      {"an exponent beyond any range", "1e", '9', " 7", ReadStatus::out_of_range, kUntouched},
      {"underflow", "1e-", '9', " 7", ReadStatus::out_of_range, kUntouched},
      {"zero with a huge exponent", "0.", '0', "e99999999999999999999 7", ReadStatus::ok, 0.0},
  };
  for (const LongCase& c : cases) {
    expect_long_read(c);
  }
}

TEST(ReadDouble, RoundsABillionDigitsInBoundedMemory) {
  if (const char* reason = cpower::test_system::kNoBillionBytes) {
    GTEST_SKIP() << reason;
  }
  // An exponent beyond a billion, and a point as far away the other way:
  // only their sum counts.
  constexpr std::size_t kBillion = 1'000'000'000;
  const LongCase cases[] = {
      {"a billion dropped digits, a billion down", "1", '0', "e-1000000005 7", ReadStatus::ok, 1e5,
       kBillion + 10},
      {"a billion zeros after the point, a billion up", "0.", '0', "15e1000000401 7",
       ReadStatus::ok, 1.5, kBillion + 400},
  };
  for (const LongCase& c : cases) {
    expect_long_read(c);
  }
}

TEST(ReadInt, TakesAnyRunOfDigitsInBoundedMemory) {
  Input leading_zeros(lazy_c_stream("", '0', kMillion, "3 7"));
  std::int32_t value = kUntouchedInt;
  EXPECT_EQ(NumberReader(leading_zeros.source()).read_int(value).status, ReadStatus::ok);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(leading_zeros.rest(), " 7");

  Input too_long(lazy_c_stream("-", '9', kMillion, " 7"));
  value = kUntouchedInt;
  EXPECT_EQ(NumberReader(too_long.source()).read_int(value).status, ReadStatus::out_of_range);
  EXPECT_EQ(value, kUntouchedInt);
  EXPECT_EQ(too_long.rest(), " 7");
}

// Lengths of run: short ones, and those that end on every side of the C
// stream's buffer (64 KiB) and cross it.
constexpr std::array<std::size_t, 14> kRunLengths = {0,  1,  7,    8,     9,     15,    16,
                                                     17, 33, 4095, 65535, 65536, 65537, 200'000};
// What a run may stop at: bytes next to the digits in ASCII, and bytes
// whose low seven bits are a digit's.
constexpr std::array<const char*, 7> kRunEnds = {" 7", ":7", "/7", "\xB0", "\xB9", "x", ""};

// A read of `head`, `count` copies of `fill` and `tail`, from memory and
// from a C stream whose buffer the runs cross, against what `expected`
// says: the status, the value and what is left.
template <typename Number, typename Read>
void expect_read(const std::string& head, char fill, std::size_t count, const std::string& tail,
                 Read read, ReadStatus status, Number value, const std::string& rest) {
  SCOPED_TRACE(testing::Message() << '"' << head << "\" + " << count << " x '" << fill << "' + \""
                                  << tail << '"');
  Input in_memory(Path::memory, head + std::string(count, fill) + tail);
  Input c_stream(lazy_c_stream(head, fill, count, tail));
  for (Input* input : {&in_memory, &c_stream}) {
    Number read_value = value == Number{1} ? Number{2} : Number{1};
    NumberReader reader(input->source());
    EXPECT_EQ(read(reader, read_value), status);
    EXPECT_EQ(read_value, value);
    EXPECT_EQ(input->rest(), rest);
  }
}

const auto kReadDouble = [](NumberReader& reader, double& value) {
  return reader.read_double(value).status;
};
const auto kReadInt = [](NumberReader& reader, std::int32_t& value) {
  return reader.read_int(value).status;
};

TEST(NumberReader, TakesLeadingZerosOfAnyRunAsNothing) {
  for (const std::size_t zeros : kRunLengths) {
    for (const std::string end : kRunEnds) {
      expect_read("", '0', zeros, "25" + end, kReadDouble, ReadStatus::ok, 25.0, end);
      expect_read("-", '0', zeros, "1.5e1" + end, kReadDouble, ReadStatus::ok, -15.0, end);
      // After the point they count: the exponent puts them back.
      expect_read("0.", '0', zeros, "25e" + std::to_string(zeros) + end, kReadDouble,
                  ReadStatus::ok, 0.25, end);
      expect_read("", '0', zeros, "12" + end, kReadInt, ReadStatus::ok, std::int32_t{12}, end);
      expect_read("-", '0', zeros, "2147483648" + end, kReadInt, ReadStatus::ok, kMinInt32, end);
      if (zeros != 0) {
        // Zeros alone are a number, and the run stops where the zeros do.
        expect_read("", '0', zeros, end, kReadDouble, ReadStatus::ok, 0.0, end);
        expect_read("0.", '0', zeros, end, kReadDouble, ReadStatus::ok, 0.0, end);
        expect_read("", '0', zeros, end, kReadInt, ReadStatus::ok, std::int32_t{0}, end);
      }
    }
  }
}

TEST(ReadDouble, RoundsByADroppedDigitWhereverItStands) {
  // 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2: a nonzero
  // digit anywhere among the dropped ones rounds it up, and none to even.
  // The reader keeps 800 digits: 16 before the point and 784 after it.
  const std::string halfway = "9007199254740993." + std::string(784, '0');
  const std::string halfway_integer = "9007199254740993" + std::string(784, '0');
  for (const std::size_t before : kRunLengths) {
    for (const std::string end : kRunEnds) {
      expect_read(halfway + std::string(before, '0') + "1", '0', 40, end, kReadDouble,
                  ReadStatus::ok, 9007199254740994.0, end);
      expect_read(halfway, '0', before, end, kReadDouble, ReadStatus::ok, 9007199254740992.0, end);
      // Before the point, the dropped digits count their places too.
      std::string places = "e-" + std::to_string(784 + before + 1);
      places += end;
      expect_read(halfway_integer, '0', before, "1" + places, kReadDouble, ReadStatus::ok,
                  9007199254740994.0, end);
      expect_read(halfway_integer, '0', before, "0" + places, kReadDouble, ReadStatus::ok,
                  9007199254740992.0, end);
    }
  }
}

TEST(ReadDouble, IgnoresTheGlobalLocaleDecimalPoint) {
  // A locale whose decimal point is a comma must not change what is read.
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  const std::locale saved =
      std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  ByteSource in("1.5 2,5");
  NumberReader reader(in);
  double first = 0;
  double second = 0;
  const ReadStatus first_read = reader.read_double(first).status;
  const ReadStatus second_read = reader.read_double(second).status;
  std::locale::global(saved);
  ASSERT_EQ(first_read, ReadStatus::ok);
  EXPECT_EQ(first, 1.5);
  ASSERT_EQ(second_read, ReadStatus::ok);
  EXPECT_EQ(second, 2);
}

}  // namespace
