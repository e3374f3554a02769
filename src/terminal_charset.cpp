#include "terminal_charset.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale is POSIX, not in <clocale>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "cp866_unicode.hpp"

namespace cpower {

namespace {

constexpr const char* kUtf8 = "UTF-8";

iconv_t open_from_cp866(const char* charset) { return iconv_open(charset, "IBM866"); }

bool opened(iconv_t converter) {
  return converter != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
}

bool iconv_knows(const char* charset) {
  iconv_t converter = open_from_cp866(charset);
  if (!opened(converter)) {
    return false;
  }
  iconv_close(converter);
  return true;
}

// The first of the variables that is set and not empty, as setlocale reads them.
const char* locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return "";
}

// True for UTF-8 by any of its names: "UTF-8", "utf8", in any case.
bool names_utf8(std::string_view charset) {
  std::string_view rest = charset;
  for (const char c : std::string_view("utf")) {
    if (rest.empty() || std::tolower(static_cast<unsigned char>(rest.front())) != c) {
      return false;
    }
    rest.remove_prefix(1);
  }
  if (!rest.empty() && rest.front() == '-') {
    rest.remove_prefix(1);
  }
  return rest == "8";
}

// The character set that the name of a locale says: the part after the
// dot and before any modifier ("ru_RU.KOI8-R@latin"). (No substr, which
// could throw: the helper needs no C++ run time.)
std::string_view charset_in_name(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  const char* start = locale.data() + dot + 1;
  const std::string_view charset(start, locale.size() - dot - 1);
  return {start, std::min(charset.find('@'), charset.size())};
}

// The UTF-8 form of a Unicode character of the Basic Multilingual Plane.
std::size_t utf8_of(char16_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0U | (code >> 6U));
    out[1] = static_cast<char>(0x80U | (code & 0x3FU));
    return 2;
  }
  out[0] = static_cast<char>(0xE0U | (code >> 12U));
  out[1] = static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
  out[2] = static_cast<char>(0x80U | (code & 0x3FU));
  return 3;
}

}  // namespace

TerminalCharset TerminalCharset::of_user_locale() {
  // Most terminals' locales say so in their names, and the C locale's ASCII
  // cannot show Russian: both mean UTF-8, for which no locale needs to be
  // loaded and no converter opened.
  const std::string_view locale = locale_name();
  if (locale.empty() || locale == "C" || locale == "POSIX" || names_utf8(charset_in_name(locale))) {
    return TerminalCharset(kUtf8);
  }
  std::array<char, 64> name{};
  const auto keep = [&name](const char* text, std::size_t length) {
    if (length > 0 && length < name.size()) {
      std::memcpy(name.data(), text, length);
    }
  };
  if (locale_t user = newlocale(LC_CTYPE_MASK, "", nullptr); user != nullptr) {
    // The C locale's ASCII cannot show Russian; like Python since PEP 538
    // and 540, take it as UTF-8, which today's terminals are.
    const char* charset = nl_langinfo_l(CODESET, user);
    if (std::strcmp(charset, "ANSI_X3.4-1968") != 0) {
      keep(charset, std::strlen(charset));
    }
    freelocale(user);
  } else {
    // Not installed here (common after ssh from another machine): the name
    // says it, "ru_RU.KOI8-R@modifier".
    const std::string_view charset = charset_in_name(locale);
    keep(charset.data(), charset.size());
  }
  if (name[0] != '\0' && iconv_knows(name.data())) {
    // A terminal's set writes ASCII as ASCII; one that does not (UTF-16,
    // UTF-32, UTF-7) is no terminal's.
    TerminalCharset table(name.data());
    if (table.keeps_ascii()) {
      return table;
    }
  }
  return TerminalCharset(kUtf8);
}

bool TerminalCharset::user_locale_is_utf8() {
  // As the screen is shown: "А" (0x80) is D0 90 in UTF-8.
  std::array<char, kMaxForm> form{};
  const std::size_t size = of_user_locale().convert("\x80", form.data());
  return std::string_view(form.data(), size) == "\xD0\x90";
}

TerminalCharset::TerminalCharset(const char* charset) {
  for (std::size_t byte = 0; byte < forms_.size(); ++byte) {
    forms_[byte].bytes[0] = static_cast<char>(byte);
    forms_[byte].size = 1;
  }
  if (names_utf8(charset)) {  // from the table of our own
    for (std::size_t byte = 0x80; byte < forms_.size(); ++byte) {
      Form& form = forms_[byte];
      form.size = utf8_of(unicode_of_cp866(static_cast<unsigned char>(byte)), form.bytes.data());
    }
    identity_ = false;
    return;
  }
  iconv_t converter = open_from_cp866(charset);
  if (!opened(converter)) {
    return;
  }
  // One byte at a time: code page 866 has no multi-byte sequences, and a
  // table needs no state between writes.
  constexpr auto kFailed = static_cast<std::size_t>(-1);
  for (std::size_t byte = 0; byte < forms_.size(); ++byte) {
    Form& form = forms_[byte];
    char in = static_cast<char>(byte);
    char* in_next = &in;
    char* out_next = form.bytes.data();
    std::size_t in_left = 1;
    std::size_t out_left = form.bytes.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const bool converted = iconv(converter, &in_next, &in_left, &out_next, &out_left) != kFailed &&
                           iconv(converter, nullptr, nullptr, &out_next, &out_left) != kFailed;
    if (converted) {
      form.size = static_cast<std::size_t>(out_next - form.bytes.data());
    } else {
      form.bytes[0] = '?';
      form.size = 1;
    }
    identity_ = identity_ && form.size == 1 && form.bytes[0] == in;
  }
  iconv_close(converter);
}

bool TerminalCharset::keeps_ascii() const {
  for (std::size_t byte = 0; byte < 0x80; ++byte) {
    if (forms_[byte].size != 1 || static_cast<unsigned char>(forms_[byte].bytes[0]) != byte) {
      return false;
    }
  }
  return true;
}

std::size_t TerminalCharset::convert(std::string_view cp866, char* out) const {
  char* next = out;
  for (const char c : cp866) {
    const Form& form = forms_[static_cast<unsigned char>(c)];
    std::memcpy(next, form.bytes.data(), form.size);
    next += form.size;
  }
  return static_cast<std::size_t>(next - out);
}

}  // namespace cpower
