#include "texts.hpp"

#include <gtest/gtest.h>

#include <string_view>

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
    expected_lower += static_cast<char>(i < 16 ? 0xA0 + i : 0xE0 + i - 16);
  }
  expected_upper += '\xF0';
  expected_lower += '\xF1';
  EXPECT_EQ(upper.view(), expected_upper);
  EXPECT_EQ(lower.view(), expected_lower);
  EXPECT_EQ(cpower::cp866("x = 1.5\n").view(), "x = 1.5\n");
}

}  // namespace
