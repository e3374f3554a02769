// Reading the calculator's numbers from a stream.
//
// Unlike the standard extractors these take exactly the longest piece of
// text that fits a number, convert as much of it as forms one (so "2e" reads
// 2 and consumes the "e"), never touch the variable on a failure, hold a
// number of any length in bounded memory, and tell a failed read of the
// input from its end. The number itself does not depend on the stream's or
// the global locale: "." is the decimal point and the digits are ASCII. The
// white space before it follows the stream's character classes and its
// skipws flag, as the standard extractors' does.
//
// Encodings: the bytes as they are (ASCII, code page 866, UTF-8), and a
// byte-order mark at the very start of the stream says otherwise: UTF-8's
// (EF BB BF) is skipped, UTF-16LE's (FF FE) and UTF-16BE's (FE FF) make the
// rest of the stream read as 16-bit code units. Only ASCII forms a number,
// so a code unit beyond ASCII ends one, as a letter does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <optional>

namespace cpower {

enum class ReadStatus : std::uint8_t {
  ok,
  not_a_number,  // nothing taken that converts: a letter, a lone sign or point
  out_of_range,  // a real beyond the range of a double, an int beyond 32 bits
  input_ended,   // the stream ended (or had failed) before a number
  read_failed,   // the input could not be read; `error` says why
};

struct ReadResult {
  ReadStatus status = ReadStatus::ok;
  int error = 0;  // the system's error number of a read_failed, else 0

  friend bool operator==(const ReadResult&, const ReadResult&) = default;
};

// Reads numbers from `in`, one after another, from the start of the stream.
// Where `in` is std::cin synced with stdio (as it is unless a program says
// otherwise) the characters come straight from the C stream behind it;
// either way the character after a number stays in the stream for the next
// read, or for whoever reads the stream next.
//
// Each read first flushes the stream's tied output, then skips white
// space. On success the value is stored; otherwise it is left as it was and
// the stream's failbit is set (badbit too for a read_failed). eofbit is set
// whenever the end of input is met.
class NumberReader {
 public:
  explicit NumberReader(std::istream& in);

  // [+-] digits with at most one "." [(e|E) [+-] digits], after at least one digit.
  ReadResult read_double(double& value);

  // [+-] decimal digits, from -2147483648 to 2147483647.
  ReadResult read_int(std::int32_t& value);

  // The character that stopped the last read, or EOF: after a read that
  // found no number, the character that is not one.
  [[nodiscard]] int stopped_at() const { return stopped_at_; }

  // True when the last read looked at a line of input that no earlier read
  // had looked at. On a terminal that echoes what is typed, that is a line
  // typed after the prompt, and its Enter has ended the prompt's line on
  // the screen.
  [[nodiscard]] bool reached_a_new_line() const { return reached_a_new_line_; }

 private:
  enum class Encoding : std::uint8_t { not_yet_known, bytes, utf16le, utf16be };

  template <typename Scan, typename Number>
  ReadResult read(Scan scan, Number& value);
  template <typename Bytes, typename Scan, typename Number>
  ReadResult read_from(Bytes& bytes, Scan scan, Number& value);
  template <typename Bytes>
  bool take_mark(Bytes& bytes);
  template <typename Source, typename Scan, typename Number>
  ReadResult scan_from(Source& source, Scan scan, Number& value);
  template <typename Source>
  ReadResult finish(Source& source, ReadResult result);

  std::istream& in_;
  std::FILE* file_;  // the C stream behind `in_`, or nullptr
  Encoding encoding_ = Encoding::not_yet_known;
  std::optional<int> held_unit_;  // a UTF-16 character looked at and not yet taken
  int stopped_at_ = EOF;
  bool at_line_start_ = true;  // the next character starts a line not looked at
  bool reached_a_new_line_ = false;
};

}  // namespace cpower
