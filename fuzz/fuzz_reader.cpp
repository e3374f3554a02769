// libFuzzer target: the number reader and the whole dialogue on string
// streams. The first byte picks what is fuzzed, the rest is the input.
//
// Properties, each against a plain model written apart from the reader:
// - a read takes exactly the white space and the longest number-shaped
//   text after it, never more;
// - a value read equals strtod's (or strtoll's) conversion of that text;
// - a failed read leaves its variable alone, and a failed dialogue writes
//   no result.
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

using cpower::ReadResult;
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

std::size_t taken(std::istream& in, const std::string& text) {
  in.clear();
  const std::string rest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return text.size() - rest.size();
}

// What every read must do, whatever it reads: take exactly its token, set
// failbit exactly on a failure, fail for want of digits or of input only
// where the model sees none, and leave its variable alone on a failure.
void check_any_read(std::istream& in, const std::string& text, const Token& token,
                    ReadResult result, bool left_alone) {
  require(in.fail() == (result != ReadResult::ok), "failbit set exactly on a failure");
  require(taken(in, text) == token.start + token.length, "a read takes exactly its token");
  if (result == ReadResult::not_a_number) {
    require(!token.has_digits, "not a number only without digits");
  }
  if (result == ReadResult::input_ended) {
    require(token.start == text.size(), "input ended only at the end");
  }
  if (result != ReadResult::ok) {
    require(left_alone, "a failure leaves the variable alone");
  }
}

void check_double(const std::string& text) {
  std::istringstream in(text);
  double value = kUntouched;
  const ReadResult result = cpower::read_double(in, value);
  const Token token = model_token(text, true);
  check_any_read(in, text, token, result, value == kUntouched);

  errno = 0;
  const double converted = std::strtod(text.substr(token.start, token.length).c_str(), nullptr);
  const bool range_error = errno == ERANGE;
  if (result == ReadResult::ok) {
    require(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(converted),
            "the value is strtod's");
    require(!range_error || (converted != 0 && std::isfinite(converted)),
            "only a subnormal value comes with a range error");
  }
  if (result == ReadResult::out_of_range) {
    require(range_error && (converted == 0 || std::isinf(converted)), "out of range");
  }
}

void check_int(const std::string& text) {
  std::istringstream in(text);
  std::int32_t value = kUntouchedInt;
  const ReadResult result = cpower::read_int(in, value);
  const Token token = model_token(text, false);
  check_any_read(in, text, token, result, value == kUntouchedInt);

  errno = 0;
  const long long converted =
      std::strtoll(text.substr(token.start, token.length).c_str(), nullptr, 10);
  const bool fits = errno != ERANGE && converted >= std::numeric_limits<std::int32_t>::min() &&
                    converted <= std::numeric_limits<std::int32_t>::max();
  if (result == ReadResult::ok) {
    require(token.has_digits && fits && value == converted, "the value is strtoll's");
  }
  if (result == ReadResult::out_of_range) {
    require(token.has_digits && !fits, "out of range only beyond 32 bits");
  }
}

void check_dialogue(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out;
  std::ostringstream err;
  in.tie(&out);
  const int status = cpower::run_dialogue(in, out, err, nullptr);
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
