// libFuzzer target: the number reader and the whole dialogue on string
// streams. The first byte picks what is fuzzed, the rest is the input.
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
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "dialogue.hpp"
#include "number_reader.hpp"
#include "reader_cases.hpp"
#include "texts.hpp"

namespace {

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

std::size_t taken(std::istream& in, const std::string& text) {
  in.clear();
  const std::string rest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return text.size() - rest.size();
}

// What every read must do, whatever it reads: take exactly its token, set
// failbit exactly on a failure, fail for want of digits or of input only
// where the model sees none, and leave its variable alone on a failure.
void check_any_read(std::istream& in, const std::string& text, const Token& token,
                    ReadStatus result, bool left_alone) {
  require(in.fail() == (result != ReadStatus::ok), "failbit set exactly on a failure");
  require(taken(in, text) == token.start + token.length, "a read takes exactly its token");
  if (result == ReadStatus::not_a_number) {
    require(!token.has_digits, "not a number only without digits");
  }
  if (result == ReadStatus::input_ended) {
    require(token.start == text.size(), "input ended only at the end");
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
  std::istringstream in(text);
  NumberReader reader(in);
  Number value = untouched;
  const ReadStatus status = read(reader, value);
  if (mark == Mark::broken) {
    require(status == ReadStatus::not_a_number && same_bits(value, untouched),
            "a broken mark is no number");
    return false;
  }
  std::istringstream decoded(as_bytes(text, mark == Mark::utf16be));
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
  std::istringstream in(marked);
  double value = kUntouched;
  const ReadStatus result = NumberReader(in).read_double(value).status;
  const Token token = model_token(text, true);
  check_any_read(in, marked, Token{token.start + mark_size, token.length, token.has_digits}, result,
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
  std::istringstream in(marked);
  std::int32_t value = kUntouchedInt;
  const ReadStatus result = NumberReader(in).read_int(value).status;
  const Token token = model_token(text, false);
  check_any_read(in, marked, Token{token.start + mark_size, token.length, token.has_digits}, result,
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
  std::istringstream in(text);
  std::ostringstream out;
  std::ostringstream err;
  in.tie(&out);
  const int status = cpower::run_dialogue(in, out, err);
  const bool has_result = out.str().find(cpower::texts::result_heading.view()) != std::string::npos;
  const std::string error = err.str();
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
