#include "terminal_charset.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "texts.hpp"

namespace {

using cpower::TerminalCharset;

constexpr auto kCp866 = cpower::cp866("Степень n = 2, ё\n");

std::string converted(const TerminalCharset& charset, std::string_view text) {
  std::vector<char> out(text.size() * TerminalCharset::kMaxForm);
  return {out.data(), charset.convert(text, out.data())};
}

struct CharsetCase {
  const char* charset;
  std::string_view expected;  // what kCp866 becomes
  bool identity;
};

TEST(TerminalCharset, ConvertsEveryByteToTheSet) {
  const CharsetCase cases[] = {
      {"UTF-8", "Степень n = 2, ё\n", false},
      {"KOI8-R", "\xf3\xd4\xc5\xd0\xc5\xce\xd8 n = 2, \xa3\n", false},
      // What the set lacks becomes "?"; the rest of the text still comes.
      {"ANSI_X3.4-1968", "??????? n = 2, ?\n", false},
      {"IBM866", kCp866.view(), true},
      {"NO-SUCH-SET", kCp866.view(), true},
  };
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(c.charset);
    const TerminalCharset charset(c.charset);
    EXPECT_EQ(converted(charset, kCp866.view()), c.expected);
    EXPECT_EQ(charset.is_identity(), c.identity);
  }
}

// UTF-8 comes from the program's own table, without iconv: the same bytes
// as iconv's for every byte of code page 866.
TEST(TerminalCharset, MakesUtf8AsIconvDoes) {
  iconv_t converter = iconv_open("UTF-8", "IBM866");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
  for (const char* name : {"UTF-8", "utf8"}) {
    SCOPED_TRACE(name);
    const TerminalCharset charset(name);
    for (int byte = 0; byte < 256; ++byte) {
      char in = static_cast<char>(byte);
      std::array<char, TerminalCharset::kMaxForm> out{};
      char* in_next = &in;
      char* out_next = out.data();
      std::size_t in_left = 1;
      std::size_t out_left = out.size();
      ASSERT_NE(iconv(converter, &in_next, &in_left, &out_next, &out_left), std::size_t(-1));
      const std::string_view expected(out.data(), static_cast<std::size_t>(out_next - out.data()));
      EXPECT_EQ(converted(charset, std::string_view(&in, 1)), expected) << "byte " << byte;
    }
  }
  iconv_close(converter);
}

// The locale's set, from the environment, without setting the locale.
class UserLocale : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) {
      if (const char* value = std::getenv(name)) {
        saved_.emplace_back(name, value);
      }
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      unsetenv(name);
    }
    for (const auto& [name, value] : saved_) {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(UserLocale, NamesTheSetOrFallsBackToUtf8) {
  struct Case {
    const char* lc_all;
    const char* lang;
    const char* charset;
  };
  const Case cases[] = {
      {"C.UTF-8", nullptr, "UTF-8"},
      {nullptr, "ru_RU.utf8", "UTF-8"},
      {nullptr, "POSIX", "UTF-8"},
      {nullptr, nullptr, "UTF-8"},  // the C locale
      {"", "C", "UTF-8"},
      // Not installed: the name after the dot, before any modifier.
      {nullptr, "ru_RU.KOI8-R", "KOI8-R"},
      {nullptr, "ru_RU.KOI8-R@latin", "KOI8-R"},
      {"C.UTF-8", "ru_RU.KOI8-R", "UTF-8"},
      {nullptr, "xx_YY.NO-SUCH-SET", "UTF-8"},
      {nullptr, "xx_YY", "UTF-8"},
      // No terminal shows a set that writes ASCII in other bytes.
      {nullptr, "ru_RU.UTF-16", "UTF-8"},
      {nullptr, "ru_RU.UTF-32", "UTF-8"},
      {nullptr, "ru_RU.UTF-7", "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LC_ALL=" << (c.lc_all ? c.lc_all : "(unset)")
                                    << " LANG=" << (c.lang ? c.lang : "(unset)"));
    c.lc_all != nullptr ? setenv("LC_ALL", c.lc_all, 1) : unsetenv("LC_ALL");
    c.lang != nullptr ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
    EXPECT_EQ(converted(TerminalCharset::of_user_locale(), kCp866.view()),
              converted(TerminalCharset(c.charset), kCp866.view()));
    // The keys the pause reads are in the set the screen is shown in.
    EXPECT_EQ(TerminalCharset::user_locale_is_utf8(), std::string_view(c.charset) == "UTF-8");
  }
}

}  // namespace
