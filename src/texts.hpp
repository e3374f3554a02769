// Every text the calculator and its pause helper show, in code page 866.
//
// The texts are written here in plain Russian (this file is UTF-8) and
// turned into code page 866 bytes by the compiler, so that a reviewer reads
// them as the user will. A character outside code page 866 stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "cp866_unicode.hpp"

namespace cpower {

template <std::size_t N>
struct Cp866Text {
  std::array<char, N> bytes{};
  std::size_t size = 0;

  [[nodiscard]] constexpr std::string_view view() const { return {bytes.data(), size}; }
};

namespace detail {

// Not constexpr: a text that calls one of these cannot be made at compile
// time, and the compiler names the function in its error. (No throw, which
// the pause helper, built without exceptions, could not compile.)
void character_outside_code_page_866();
void only_one_and_two_byte_utf8_sequences_are_expected();

// Code page 866 of one Unicode code point: ASCII as it is, the rest by the
// table that the Windows console shows them by.
consteval char cp866_of(char32_t code) {
  if (code < 0x80) {
    return static_cast<char>(code);
  }
  for (std::size_t i = 0; i < kCp866UpperHalf.size(); ++i) {
    if (kCp866UpperHalf[i] == code) {
      return static_cast<char>(0x80 + i);
    }
  }
  character_outside_code_page_866();
  return '?';
}

}  // namespace detail

// Converts a UTF-8 string literal of code page 866 characters at compile time.
template <std::size_t N>
consteval Cp866Text<N> cp866(
    const char (&utf8)[N]) {  // NOLINT(modernize-avoid-c-arrays): a literal
  Cp866Text<N> text;
  for (std::size_t i = 0; i + 1 < N;) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t code = lead;
    if (lead >= 0x80) {
      if ((lead & 0xE0U) != 0xC0U || i + 2 >= N) {
        detail::only_one_and_two_byte_utf8_sequences_are_expected();
      }
      code = ((lead & 0x1FU) << 6U) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3FU);
      i += 2;
    } else {
      i += 1;
    }
    text.bytes[text.size++] = detail::cp866_of(code);
  }
  return text;
}

namespace texts {

// The dialogue, in order of use.
inline constexpr auto prompt_x = cp866("Действительная часть комплексного числа x = ");
inline constexpr auto prompt_y = cp866("Мнимая часть комплексного числа y = ");
inline constexpr auto prompt_n = cp866("Степень n = ");
inline constexpr auto result_heading = cp866("Результат равен:\n");
inline constexpr auto real_part_label = cp866("Действительная часть ");
inline constexpr auto imaginary_part_label = cp866("Мнимая часть ");

// A read that failed: "Ошибка: значение <x, y or n> " and one of the causes.
inline constexpr auto error_value = cp866("Ошибка: значение ");
inline constexpr auto cause_not_a_number = cp866(" не является числом.\n");
inline constexpr auto cause_decimal_comma =
    cp866(" не является числом (дробная часть отделяется точкой, например 1.5).\n");
// ... and for n, which has no fractional part.
inline constexpr auto cause_comma_in_power =
    cp866(" не является числом (степень должна быть целым числом, например 2).\n");
inline constexpr auto cause_real_out_of_range = cp866(" вне диапазона чисел двойной точности.\n");
inline constexpr auto cause_int_out_of_range =
    cp866(" вне диапазона от -2147483648 до 2147483647.\n");
inline constexpr auto cause_input_ended = cp866(" не введено: ввод закончился.\n");
// ... and the system's reason in its own words (system_error.hpp), in
// parentheses, then ".\n".
inline constexpr auto cause_read_error = cp866(" не прочитано: ошибка чтения ввода");

// The result could not be written (a full disk, a closed output); then the
// system's reason, as for a read, in parentheses where it is known, and ".\n".
inline constexpr auto output_failed = cp866("Ошибка: не удалось вывести результат");

// No pause helper of the calculator's own could be found, so none runs.
inline constexpr auto pause_not_found =
    cp866("Ошибка: программа pause калькулятора не найдена, паузы не будет.\n");
// ... or it could not be started; then the system's reason, in
// parentheses, and ".\n".
inline constexpr auto pause_not_started = cp866("Ошибка: не удалось запустить паузу");
// ... or there was no memory left to look for it, or to tell it what it
// must know.
inline constexpr auto pause_without_memory = cp866("Ошибка: не хватило памяти, паузы не будет.\n");
// ... or the helper beside the program is of another release, and refused.
inline constexpr auto pause_of_another_release =
    cp866("Ошибка: программа pause от другой версии калькулятора, паузы не будет.\n");

// The pause helper's request to press a key.
inline constexpr auto press_any_key = cp866("Для продолжения нажмите любую клавишу . . . ");

}  // namespace texts

}  // namespace cpower
