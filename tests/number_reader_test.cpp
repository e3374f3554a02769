#include "number_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ext/stdio_sync_filebuf.h>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "reader_cases.hpp"

namespace {

using cpower::NumberReader;
using cpower::ReadResult;
using cpower::ReadStatus;

using namespace cpower::reader_cases;

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// A C stream that reads `text`, and fails with `error` once `readable`
// bytes of it have been read, as a pipe left non-blocking or a failing
// disk does.
std::FILE* failing_c_stream(std::string text, std::size_t readable, int error) {
  struct Source {
    std::string text;
    std::size_t readable;
    int error;
    std::size_t position = 0;
  };
  cookie_io_functions_t functions{};
  functions.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    auto& source = *static_cast<Source*>(cookie);
    const std::size_t end = std::min(source.text.size(), source.readable);
    if (source.position >= end && end < source.text.size()) {
      errno = source.error;
      return -1;
    }
    const std::size_t count = std::min(size, end - source.position);
    std::memcpy(buffer, source.text.data() + source.position, count);
    source.position += count;
    return static_cast<ssize_t>(count);
  };
  functions.close = [](void* cookie) {
    delete static_cast<Source*>(cookie);  // NOLINT(cppcoreguidelines-owning-memory)
    return 0;
  };
  return fopencookie(new Source{std::move(text), readable, error}, "r", functions);
}

// What the reader reads from: any stream buffer, or the C stream behind a
// stream synced with stdio, as std::cin is.
enum class Path : std::uint8_t { stream_buffer, c_stream };
constexpr std::array kPaths = {Path::stream_buffer, Path::c_stream};

class Input {
 public:
  Input(Path path, const std::string& text, std::size_t readable = kAll, int error = 0) {
    if (path == Path::stream_buffer) {
      stream_.emplace<std::istringstream>(text);
    } else {
      file_ = failing_c_stream(text, readable, error);
      synced_.emplace(file_);
      stream_.emplace<std::istream>(&*synced_);
    }
  }
  ~Input() {
    if (file_ != nullptr) {
      std::fclose(file_);
    }
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  Input(Input&&) = delete;
  Input& operator=(Input&&) = delete;

  std::istream& stream() {
    if (auto* string = std::get_if<std::istringstream>(&stream_)) {
      return *string;
    }
    return std::get<std::istream>(stream_);
  }

  // What is left in the stream for whoever reads it next.
  std::string rest() {
    stream().clear();
    return {std::istreambuf_iterator<char>(stream()), std::istreambuf_iterator<char>()};
  }

 private:
  std::FILE* file_ = nullptr;
  std::optional<__gnu_cxx::stdio_sync_filebuf<char>> synced_;
  std::variant<std::monostate, std::istringstream, std::istream> stream_;
};

const char* name_of(Path path) {
  return path == Path::stream_buffer ? "stream buffer" : "C stream";
}

TEST(ReadDouble, TakesTheLongestNumberAndConvertsWhatFormsOne) {
  for (const Path path : kPaths) {
    for (const DoubleCase& c : kDoubleCases) {
      SCOPED_TRACE(testing::Message() << name_of(path) << ", input \"" << c.input << "\"");
      Input input(path, c.input);
      NumberReader reader(input.stream());
      double value = kUntouched;
      EXPECT_EQ(reader.read_double(value), ReadResult{c.result});
      EXPECT_EQ(input.stream().fail(), c.result != ReadStatus::ok);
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
      NumberReader reader(input.stream());
      std::int32_t value = kUntouchedInt;
      EXPECT_EQ(reader.read_int(value), ReadResult{c.result});
      EXPECT_EQ(input.stream().fail(), c.result != ReadStatus::ok);
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(input.rest(), c.rest);
    }
  }
}

// Reads x, y and n as the dialogue does, and tells what was read up to the
// first failure: "3 4 2", or "3 4 input_ended".
std::string read_three(std::istream& in) {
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
        read << "read_failed: " << std::strerror(result.error);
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
      EXPECT_EQ(read_three(input.stream()), c.read);
    }
  }
}

TEST(NumberReader, ReportsAReadErrorWhereverItComes) {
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
    EXPECT_EQ(read_three(input.stream()), c.read);
    if (c.error != 0) {
      EXPECT_TRUE(input.stream().bad());
    }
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
    std::istringstream in(c.input);
    NumberReader reader(in);
    double value = 0;
    for (int i = 0; i < c.reads_before; ++i) {
      ASSERT_EQ(reader.read_double(value).status, ReadStatus::ok);
    }
    EXPECT_NE(reader.read_double(value).status, ReadStatus::ok);
    EXPECT_EQ(reader.reached_a_new_line(), c.reached);
  }
}

TEST(NumberReader, TellsWhereAReadStopped) {
  std::istringstream in("1,5");
  NumberReader reader(in);
  double value = 0;
  ASSERT_EQ(reader.read_double(value).status, ReadStatus::ok);
  EXPECT_EQ(reader.stopped_at(), ',');
  EXPECT_EQ(reader.read_double(value).status, ReadStatus::not_a_number);
  EXPECT_EQ(reader.stopped_at(), ',');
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

std::string rest_of(std::istream& in) {
  in.clear();
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr std::size_t kMillion = 1'000'000;

TEST(ReadDouble, RoundsAsTheWholeTextOfAnyLengthSays) {
  // In the order of the text it stands for.
  struct LongCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
    const char* what;
    const char* head;
    char fill;
    const char* tail;
    ReadStatus result;
    double value;
    std::size_t count = kMillion;  // of the fill
  };
  constexpr std::size_t kBillion = 1'000'000'000;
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
      // An exponent beyond a billion, and a point as far away the other way:
      // only their sum counts.
      {"a billion dropped digits, a billion down", "1", '0', "e-1000000005 7", ReadStatus::ok, 1e5,
       kBillion + 10},
      {"a billion zeros after the point, a billion up", "0.", '0', "15e1000000401 7",
       ReadStatus::ok, 1.5, kBillion + 400},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.what);
    LazyBuffer buffer(c.head, c.fill, c.count, c.tail);
    std::istream in(&buffer);
    NumberReader reader(in);
    double value = kUntouched;
    EXPECT_EQ(reader.read_double(value).status, c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(rest_of(in), " 7");
    // The C stream's path takes long runs of digits from its buffer in
    // place, across many refills of it.
    if (c.count <= kMillion) {
      SCOPED_TRACE("C stream");
      Input input(Path::c_stream, c.head + std::string(c.count, c.fill) + c.tail);
      value = kUntouched;
      EXPECT_EQ(NumberReader(input.stream()).read_double(value).status, c.result);
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(input.rest(), " 7");
    }
  }
}

TEST(ReadInt, TakesAnyRunOfDigitsInBoundedMemory) {
  LazyBuffer zeros("", '0', kMillion, "3 7");
  std::istream leading_zeros(&zeros);
  std::int32_t value = kUntouchedInt;
  EXPECT_EQ(NumberReader(leading_zeros).read_int(value).status, ReadStatus::ok);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(rest_of(leading_zeros), " 7");

  LazyBuffer nines("-", '9', kMillion, " 7");
  std::istream too_long(&nines);
  value = kUntouchedInt;
  EXPECT_EQ(NumberReader(too_long).read_int(value).status, ReadStatus::out_of_range);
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
  for (const Path path : kPaths) {
    SCOPED_TRACE(name_of(path));
    Input input(path, "4");
    input.stream().tie(&prompt);
    prompt << "y = ";
    prompt_buffer.syncs = 0;
    double value = 0;
    ASSERT_EQ(NumberReader(input.stream()).read_double(value).status, ReadStatus::ok);
    EXPECT_EQ(prompt_buffer.syncs, 1);
  }
}

TEST(ReadDouble, IgnoresTheStreamLocaleDecimalPoint) {
  // A locale whose decimal point is a comma must not change what is read.
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  std::istringstream in("1.5 2,5");
  in.imbue(std::locale(std::locale::classic(), new CommaPoint));
  NumberReader reader(in);
  double value = 0;
  ASSERT_EQ(reader.read_double(value).status, ReadStatus::ok);
  EXPECT_EQ(value, 1.5);
  ASSERT_EQ(reader.read_double(value).status, ReadStatus::ok);
  EXPECT_EQ(value, 2);
}

}  // namespace
