/*
 * Checks the dialogue's texts and the code page 866 conversions against values obtained another
 * way: byte counts, letter codes computed from the code page's layout, and iconv's answer for each
 * of the 256 bytes. The tests share no state.
 */
#include "texts.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <string_view>

#include "cp866_unicode.hpp"

namespace {

using namespace cpower::texts;

TEST(Texts, HaveTheirCodePage866Lengths) {
  // One byte a character: the lengths the dialogue is specified with.
  EXPECT_EQ(prompt_x.view().size(), 44U);
  EXPECT_EQ(prompt_y.view().size(), 36U);
  EXPECT_EQ(prompt_n.view().size(), 12U);
  EXPECT_EQ(result_heading.view().size(), 17U);
  EXPECT_EQ(real_part_label.view().size(), 21U);
  EXPECT_EQ(imaginary_part_label.view().size(), 13U);
}

TEST(Texts, MapEveryCyrillicLetterToItsCodePage866Byte) {
  constexpr auto upper = cpower::cp866("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁ");
  constexpr auto lower = cpower::cp866("абвгдежзийклмнопрстуфхцчшщъыьэюяё");
  std::string expected_upper;
  std::string expected_lower;
  for (int i = 0; i < 32; ++i) {
    expected_upper += static_cast<char>(0x80 + i);
    // The lower-case letters lie in two runs: i = 15 gives 0xAF, then i = 16 jumps to 0xE0.
    expected_lower += static_cast<char>(i < 16 ? 0xA0 + i : 0xE0 + i - 16);
  }
  // Ё and ё lie outside the alphabetical runs, so both literals above put them last.
  expected_upper += '\xF0';
  expected_lower += '\xF1';
  EXPECT_EQ(upper.view(), expected_upper);
  EXPECT_EQ(lower.view(), expected_lower);
  EXPECT_EQ(cpower::cp866("x = 1.5\n").view(), "x = 1.5\n");
}

// The Windows console's table is code page 866 as iconv knows it.
TEST(Cp866Unicode, IsIconvsCodePage866ForEveryByte) {
  // With the byte order named, iconv writes no byte order mark, so one character exactly fills the
  // four-byte buffer.
  iconv_t converter = iconv_open("UTF-32LE", "IBM866");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
  for (int byte = 0; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    std::array<char, 4> out{};
    char* in_next = &in;
    char* out_next = out.data();
    std::size_t in_left = 1;
    std::size_t out_left = out.size();
    ASSERT_NE(iconv(converter, &in_next, &in_left, &out_next, &out_left), std::size_t(-1));
    char32_t expected = 0;
    // The most significant byte is last, so the value is built from the end; testing before the
    // decrement stops the unsigned index at zero.
    for (std::size_t i = out.size(); i-- > 0;) {
      expected = (expected << 8U) | static_cast<unsigned char>(out[i]);
    }
    EXPECT_EQ(char32_t{cpower::unicode_of_cp866(static_cast<unsigned char>(byte))}, expected)
        << "byte " << byte;
  }
  iconv_close(converter);
}

}  // namespace
