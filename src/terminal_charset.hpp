// Code page 866 text on a Linux terminal: what a Russian Windows console
// shows by its code page, a terminal shows only in its own character set.
//
// Plain C library calls and fixed arrays, so that the pause helper that
// uses it too needs no C++ run time to start.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace cpower {

class TerminalCharset {
 public:
  // Bytes of converted text for each byte of code page 866, at most.
  static constexpr std::size_t kMaxForm = 8;

  // The character set of the user's locale, as LC_ALL, LC_CTYPE and LANG
  // name it, found without setting the program's own locale (numbers are
  // read and printed in the "C" locale whatever these say). A name that
  // says UTF-8 ("ru_RU.UTF-8", "C.utf8") is taken at its word, with no
  // locale loaded, and so is the C locale, whose ASCII cannot show Russian:
  // UTF-8. Any other locale is asked for its set; one that is not
  // installed gives the part of its name after the dot ("ru_RU.KOI8-R"); a
  // name iconv does not know, or a set that does not write ASCII as ASCII
  // (UTF-16), gives UTF-8.
  static TerminalCharset of_user_locale();

  // True where that set is UTF-8, as the screen is shown in it: the pause
  // helper asks it of a key beyond ASCII.
  static bool user_locale_is_utf8();

  // The form of every code page 866 byte in `charset`: for UTF-8 from the
  // program's own table (cp866_unicode.hpp), for any other set made once
  // with iconv. A character that the set lacks becomes "?". A set that
  // iconv does not know leaves every byte as it is.
  explicit TerminalCharset(const char* charset);

  // True when every byte stands for itself, as in code page 866 itself:
  // then there is nothing to convert.
  [[nodiscard]] bool is_identity() const { return identity_; }

  // True when every ASCII byte stands for itself, as in any terminal's set.
  [[nodiscard]] bool keeps_ascii() const;

  // Writes the converted form of `cp866` to `out`, which has room for
  // kMaxForm bytes for each byte of it; returns how many it wrote.
  std::size_t convert(std::string_view cp866, char* out) const;

 private:
  struct Form {
    std::array<char, kMaxForm> bytes{};
    std::size_t size = 0;
  };
  std::array<Form, 256> forms_{};
  bool identity_ = true;
};

}  // namespace cpower
