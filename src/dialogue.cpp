/*
 * Runs the calculator's conversation from prompts to result: one reader serves the three reads in
 * turn, each behind its own prompt, and the power is computed only once all have succeeded. A
 * failed read is turned into its error line at the point of failure, so the caller gets just an
 * exit status. Lost output is reported by a separate call.
 */
#include "dialogue.hpp"

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "complex_power.hpp"
#include "number_reader.hpp"
#include "texts.hpp"

namespace cpower {

namespace {

// Reads `quantity` into `value`. Where the read fails, writes the line
// that says why and returns false.
template <typename Number>
bool read_quantity(NumberReader& reader, Screen& screen, char quantity, Number& value) {
  constexpr bool kIsInt = std::is_same_v<Number, std::int32_t>;
  ReadResult read;
  if constexpr (kIsInt) {
    read = reader.read_int(value);
  } else {
    read = reader.read_double(value);
  }
  // A view of the by-value parameter, so it holds only until this function returns.
  const std::string_view name(&quantity, 1);
  std::string_view cause;
  switch (read.status) {
    case ReadStatus::ok:
      return true;
    case ReadStatus::not_a_number:
      // A decimal comma, the Russian habit, is the likeliest cause; n is a
      // whole number, which has none.
      if (read.stopped_at != ',') {
        cause = texts::cause_not_a_number.view();
      } else if (kIsInt) {
        cause = texts::cause_comma_in_power.view();
      } else {
        cause = texts::cause_decimal_comma.view();
      }
      break;
    case ReadStatus::out_of_range:
      cause = kIsInt ? texts::cause_int_out_of_range.view() : texts::cause_real_out_of_range.view();
      break;
    case ReadStatus::input_ended:
      cause = texts::cause_input_ended.view();
      break;
    // Writes its own line, since the system's reason has to follow the cause in brackets.
    case ReadStatus::read_failed: {
      ReasonText room;
      screen.error_line({texts::error_value.view(), name, texts::cause_read_error.view(), " (",
                         describe(read.error, room), ").\n"},
                        read.reached_a_new_line);
      return false;
    }
  }
  // Nothing is added after the cause, so its text must bring its own full stop and line end.
  screen.error_line({texts::error_value.view(), name, cause}, read.reached_a_new_line);
  return false;
}

}  // namespace

int run_dialogue(ByteSource& input, Screen& screen) {
  double x = 0.0;
  double y = 0.0;
  std::int32_t n = 0;
  NumberReader reader(input);

  screen.prompt(texts::prompt_x.view());
  if (!read_quantity(reader, screen, 'x', x)) {
    return kFailedRead;
  }
  screen.prompt(texts::prompt_y.view());
  if (!read_quantity(reader, screen, 'y', y)) {
    return kFailedRead;
  }
  screen.prompt(texts::prompt_n.view());
  if (!read_quantity(reader, screen, 'n', n)) {
    return kFailedRead;
  }

  // Parts that should be zero may print as residues: 0, 1 and 2 give X = -1 but Y about 1.2e-16,
  // the sine of the rounded pi.
  const auto [X, Y] = complex_power(x, y, n);
  screen.write(texts::result_heading.view());
  screen.result_line(texts::real_part_label.view(), X);
  screen.result_line(texts::imaginary_part_label.view(), Y);
  return 0;
}

void report_lost_output(Screen& screen, SystemError error) {
  // Either branch supplies the full stop, so the shared text must not end in one.
  if (error.code != 0) {
    ReasonText room;
    screen.error_line({texts::output_failed.view(), " (", describe(error, room), ").\n"});
  } else {
    screen.error_line({texts::output_failed.view(), ".\n"});
  }
}

}  // namespace cpower
