// Reading the calculator's numbers from a source of bytes.
//
// Unlike the standard extractors these take exactly the longest piece of
// text that fits a number, convert as much of it as forms one (so "2e" reads
// 2 and consumes the "e"), never touch the variable on a failure, hold a
// number of any length in bounded memory, and tell a failed read of the
// input from its end. No locale counts: the white space before a number is
// the C locale's (space, \t, \n, \v, \f, \r), "." is the decimal point and
// the digits are ASCII.
//
// Encodings: the bytes as they are (ASCII, code page 866, UTF-8), and a
// byte-order mark at the very start of the input says otherwise: UTF-8's
// (EF BB BF) is skipped, UTF-16LE's (FF FE) and UTF-16BE's (FE FF) make the
// rest of the input read as 16-bit code units. Only ASCII forms a number,
// so a code unit beyond ASCII ends one, as a letter does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "byte_source.hpp"
#include "system_error.hpp"

namespace cpower {

enum class ReadStatus : std::uint8_t {
  ok,
  not_a_number,  // nothing taken that converts: a letter, a lone sign or point
  out_of_range,  // a real beyond the range of a double, an int beyond 32 bits
  input_ended,   // the input ended (or had failed) before a number
  read_failed,   // the input could not be read; `error` says why
};

// What a read found.
struct ReadResult {
  ReadStatus status = ReadStatus::ok;
  SystemError error;  // the reason of a read_failed
  // The character after what was taken, or EOF; where a byte-order mark
  // breaks off, the mark's first byte, taken as it is: that is where the
  // text stopped being one (so "\xEF," tells of no decimal comma).
  int stopped_at = EOF;
  // True when the read looked at a line of input that no earlier read had
  // looked at. On a terminal that echoes what is typed, that is a line
  // typed after the prompt, and its Enter has ended the prompt's line on
  // the screen.
  bool reached_a_new_line = false;
};

// Reads numbers from `source`, one after another, from its start; the
// character after a number stays in the source for the next read, or for
// whoever reads the stream next. On success the value is stored; otherwise
// it is left as it was. Once the input has ended or failed, every later
// read finds it ended.
class NumberReader {
 public:
  explicit NumberReader(ByteSource& source) : source_(source) {}

  // [+-] digits with at most one "." [(e|E) [+-] digits], after at least one digit.
  ReadResult read_double(double& value);

  // [+-] decimal digits, from -2147483648 to 2147483647.
  ReadResult read_int(std::int32_t& value);

 private:
  enum class Encoding : std::uint8_t { not_yet_known, bytes, utf16le, utf16be };

  template <typename Scan, typename Number>
  ReadResult read(Scan scan, Number& value);
  bool take_mark();
  template <typename Source, typename Scan, typename Number>
  ReadResult scan_from(Source& source, Scan scan, Number& value);

  ByteSource& source_;
  Encoding encoding_ = Encoding::not_yet_known;
  std::optional<int> held_unit_;  // a UTF-16 character looked at and not yet taken
  bool at_line_start_ = true;     // the next character starts a line not looked at
};

}  // namespace cpower
