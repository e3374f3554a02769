#include "dialogue.hpp"

#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

#include "complex_power.hpp"
#include "number_reader.hpp"
#include "screen.hpp"
#include "texts.hpp"

namespace cpower {

namespace {

// Writes the line that tells why the read of `quantity` failed.
void report_failed_read(const NumberReader& reader, std::ostream& out, std::ostream& err,
                        char quantity, ReadResult result, bool is_int) {
  // After a prompt that no typed line has ended, the error would follow it
  // on the screen's line. The prompt goes first: a read after the end of
  // input flushes nothing.
  if (auto* screen = dynamic_cast<ScreenBuffer*>(err.rdbuf())) {
    out.flush();
    screen->start_line(reader.reached_a_new_line());
  }
  err << texts::error_value << quantity;
  switch (result.status) {
    case ReadStatus::not_a_number:
      // A decimal comma, the Russian habit, is the likeliest cause.
      if (reader.stopped_at() == ',') {
        err << texts::cause_decimal_comma;
      } else {
        err << texts::cause_not_a_number;
      }
      break;
    case ReadStatus::out_of_range:
      if (is_int) {
        err << texts::cause_int_out_of_range;
      } else {
        err << texts::cause_real_out_of_range;
      }
      break;
    case ReadStatus::read_failed:
      err << texts::cause_read_error << " (" << std::strerror(result.error) << ").\n";
      break;
    case ReadStatus::input_ended:
    case ReadStatus::ok:  // not reported: only a failed read comes here
      err << texts::cause_input_ended;
      break;
  }
  err.flush();
}

}  // namespace

int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  constexpr int kFailedRead = 1;
  double x = 0.0;
  double y = 0.0;
  std::int32_t n = 0;
  NumberReader reader(in);

  out << texts::prompt_x;
  if (const ReadResult read = reader.read_double(x); read.status != ReadStatus::ok) {
    report_failed_read(reader, out, err, 'x', read, false);
    return kFailedRead;
  }
  out << texts::prompt_y;
  if (const ReadResult read = reader.read_double(y); read.status != ReadStatus::ok) {
    report_failed_read(reader, out, err, 'y', read, false);
    return kFailedRead;
  }
  out << texts::prompt_n;
  if (const ReadResult read = reader.read_int(n); read.status != ReadStatus::ok) {
    report_failed_read(reader, out, err, 'n', read, true);
    return kFailedRead;
  }

  const auto [X, Y] = complex_power(x, y, n);
  out << texts::result_heading;
  out << texts::real_part_label << X << '\n';
  out << texts::imaginary_part_label << Y << '\n';
  return 0;
}

}  // namespace cpower
