// libFuzzer target: the number reader and the whole dialogue, reading a C
// stream as the program reads its standard input, with a buffer of a few
// bytes so that reads cross its refills. The first byte picks what is
// fuzzed and the buffer's size, the rest is the input.
//
// Properties, each against a plain model written apart from the reader:
// - a read takes exactly the white space and the longest number-shaped
//   text after it, never more;
// - a value read equals strtod's (or strtoll's) conversion of that text;
// - a failed read leaves its variable alone, and a failed dialogue writes
//   no result;
// - a byte-order mark at the start changes only the encoding: after
//   UTF-8's the rest reads as it is, UTF-16 text reads as the same
//   characters would, and a mark that breaks off is no number.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "byte_source.hpp"
#include "dialogue.hpp"
#include "number_reader.hpp"
#include "reader_cases.hpp"
#include "screen.hpp"
#include "texts.hpp"

namespace {

using cpower::ByteSource;
using cpower::NumberReader;
using cpower::ReadStatus;
using cpower::reader_cases::kUntouched;
using cpower::reader_cases::kUntouchedInt;

void require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
  }
}

bool is_space(char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The model: how many characters of white space lead `text`, and how long
// the number-shaped text after it is.
struct Token {
  std::size_t start = 0;
  std::size_t length = 0;
  bool has_digits = false;
};

Token model_token(const std::string& text, bool real) {
  Token token;
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) {
    ++i;
  }
  token.start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  bool point = false;
  while (i < text.size() && (is_digit(text[i]) || (real && text[i] == '.' && !point))) {
    point = point || text[i] == '.';
    token.has_digits = token.has_digits || is_digit(text[i]);
    ++i;
  }
  if (real && token.has_digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    while (i < text.size() && is_digit(text[i])) {
      ++i;
    }
  }
  token.length = i - token.start;
  return token;
}

enum class Mark : std::uint8_t { none, utf8, utf16le, utf16be, broken };

Mark mark_of(const std::string& text) {
  const auto starts = [&text](std::string_view mark) { return text.starts_with(mark); };
  if (starts("\xEF\xBB\xBF")) {
    return Mark::utf8;
  }
  if (starts("\xFF\xFE")) {
    return Mark::utf16le;
  }
  if (starts("\xFE\xFF")) {
    return Mark::utf16be;
  }
  if (starts("\xEF") || starts("\xFF") || starts("\xFE")) {
    return Mark::broken;
  }
  return Mark::none;
}

// UTF-16 text as the bytes of the same characters: ASCII as it is, any
// other unit, and a last byte that makes no unit, as a byte that is no
// ASCII either.
std::string as_bytes(const std::string& text, bool big_endian) {
  std::string bytes;
  for (std::size_t i = 2; i < text.size(); i += 2) {
    if (i + 1 == text.size()) {
      bytes += '\x80';
      break;
    }
    const auto first = static_cast<unsigned char>(text[i]);
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const unsigned unit = big_endian ? (first << 8U) | second : (second << 8U) | first;
    bytes += unit < 0x80 ? static_cast<char>(unit) : '\x80';
  }
  return bytes;
}

// A C stream that reads `text` through a buffer of `buffer_size` bytes.
class CStream {
 public:
  CStream(const std::string& text, std::size_t buffer_size) : text_(text) {
    cookie_io_functions_t functions{};
    functions.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
      auto& self = *static_cast<CStream*>(cookie);
      const std::size_t count = std::min(size, self.text_.size() - self.position_);
      std::copy_n(self.text_.data() + self.position_, count, buffer);
      self.position_ += count;
      return static_cast<ssize_t>(count);
    };
    file_ = fopencookie(this, "r", functions);
    std::setvbuf(file_, nullptr, _IOFBF, buffer_size);
  }
  ~CStream() { std::fclose(file_); }
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;
  CStream(CStream&&) = delete;
  CStream& operator=(CStream&&) = delete;

  std::FILE* file() { return file_; }
  [[nodiscard]] std::size_t size() const { return text_.size(); }

  // How many bytes of the text the reads took: the rest stays in the stream.
  std::size_t taken() {
    std::size_t rest = 0;
    while (std::fgetc(file_) != EOF) {
      ++rest;
    }
    return text_.size() - rest;
  }

 private:
  const std::string& text_;
  std::size_t position_ = 0;
  std::FILE* file_ = nullptr;
};

std::size_t buffer_size = 1;  // of every C stream, from the first byte

// What every read must do, whatever it reads: take exactly its token, set
// failbit exactly on a failure, fail for want of digits or of input only
// where the model sees none, and leave its variable alone on a failure.
void check_any_read(CStream& in, const Token& token, ReadStatus result, bool left_alone) {
  require(in.taken() == token.start + token.length, "a read takes exactly its token");
  if (result == ReadStatus::not_a_number) {
    require(!token.has_digits, "not a number only without digits");
  }
  if (result == ReadStatus::input_ended) {
    require(token.start == in.size(), "input ended only at the end");
  }
  if (result != ReadStatus::ok) {
    require(left_alone, "a failure leaves the variable alone");
  }
}

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool same_bits(std::int32_t a, std::int32_t b) { return a == b; }

// Where `text` starts with a mark other than UTF-8's, checks what the mark
// makes of one read by `read` and returns false; returns true where the
// plain model applies (after a UTF-8 mark, to the rest).
template <typename Number, typename Read>
bool plain_model_applies(const std::string& text, Number untouched, Read read) {
  const Mark mark = mark_of(text);
  if (mark == Mark::none || mark == Mark::utf8) {
    return true;
  }
  CStream in(text, buffer_size);
  ByteSource source(in.file());
  NumberReader reader(source);
  Number value = untouched;
  const ReadStatus status = read(reader, value);
  if (mark == Mark::broken) {
    require(status == ReadStatus::not_a_number && same_bits(value, untouched),
            "a broken mark is no number");
    return false;
  }
  const std::string decoded_text = as_bytes(text, mark == Mark::utf16be);
  ByteSource decoded(decoded_text);
  NumberReader bytes_reader(decoded);
  Number value_of_bytes = untouched;
  require(read(bytes_reader, value_of_bytes) == status && same_bits(value, value_of_bytes),
          "UTF-16 reads as the same characters");
  return false;
}

ReadStatus read_a_double(NumberReader& reader, double& value) {
  return reader.read_double(value).status;
}
ReadStatus read_an_int(NumberReader& reader, std::int32_t& value) {
  return reader.read_int(value).status;
}

void check_double(const std::string& marked) {
  if (!plain_model_applies(marked, kUntouched, read_a_double)) {
    return;
  }
  const std::size_t mark_size = mark_of(marked) == Mark::utf8 ? 3 : 0;
  const std::string text = marked.substr(mark_size);
  CStream in(marked, buffer_size);
  double value = kUntouched;
  ReadStatus result{};
  {
    ByteSource source(in.file());
    result = NumberReader(source).read_double(value).status;
  }
  const Token token = model_token(text, true);
  check_any_read(in, Token{token.start + mark_size, token.length, token.has_digits}, result,
                 same_bits(value, kUntouched));

  errno = 0;
  const double converted = std::strtod(text.substr(token.start, token.length).c_str(), nullptr);
  const bool range_error = errno == ERANGE;
  if (result == ReadStatus::ok) {
    require(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(converted),
            "the value is strtod's");
    require(!range_error || (converted != 0 && std::isfinite(converted)),
            "only a subnormal value comes with a range error");
  }
  if (result == ReadStatus::out_of_range) {
    require(range_error && (converted == 0 || std::isinf(converted)), "out of range");
  }
}

void check_int(const std::string& marked) {
  if (!plain_model_applies(marked, kUntouchedInt, read_an_int)) {
    return;
  }
  const std::size_t mark_size = mark_of(marked) == Mark::utf8 ? 3 : 0;
  const std::string text = marked.substr(mark_size);
  CStream in(marked, buffer_size);
  std::int32_t value = kUntouchedInt;
  ReadStatus result{};
  {
    ByteSource source(in.file());
    result = NumberReader(source).read_int(value).status;
  }
  const Token token = model_token(text, false);
  check_any_read(in, Token{token.start + mark_size, token.length, token.has_digits}, result,
                 value == kUntouchedInt);

  errno = 0;
  const long long converted =
      std::strtoll(text.substr(token.start, token.length).c_str(), nullptr, 10);
  const bool fits = errno != ERANGE && converted >= std::numeric_limits<std::int32_t>::min() &&
                    converted <= std::numeric_limits<std::int32_t>::max();
  if (result == ReadStatus::ok) {
    require(token.has_digits && fits && value == converted, "the value is strtoll's");
  }
  if (result == ReadStatus::out_of_range) {
    require(token.has_digits && !fits, "out of range only beyond 32 bits");
  }
}

void check_dialogue(const std::string& text) {
  CStream in(text, buffer_size);
  ByteSource source(in.file());
  cpower::MemoryOutput out;
  cpower::MemoryOutput err;
  cpower::Screen screen(out, err);
  const int status = cpower::run_dialogue(source, screen);
  const bool has_result =
      out.text().find(cpower::texts::result_heading.view()) != std::string::npos;
  const std::string& error = err.text();
  require(status == 0 || status == 1, "status 0 or 1");
  require(has_result == (status == 0), "a result exactly on success");
  require(status == 0 ? error.empty() : !error.empty() && error.find('\n') == error.size() - 1,
          "one error line exactly on a failure");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr unsigned kLargestBuffer = 16;
  buffer_size = 1 + (data[0] / 3U) % kLargestBuffer;
  switch (data[0] % 3) {
    case 0:
      check_double(text);
      break;
    case 1:
      check_int(text);
      break;
    default:
      check_dialogue(text);
      break;
  }
  return 0;
}
