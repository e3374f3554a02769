#include "dialogue.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

#include "complex_power.hpp"
#include "number_reader.hpp"
#include "texts.hpp"

namespace cpower {

namespace {

// Writes the line that tells why the read of `quantity` failed; `error` is
// the system's error number of a read that failed, 0 for none.
void report_failed_read(std::istream& in, std::ostream& err, char quantity, ReadResult result,
                        bool is_int, int error) {
  err << texts::error_value << quantity;
  if (result == ReadResult::input_ended && error != 0) {
    err << texts::cause_read_error << " (" << std::strerror(error) << ").\n";
    err.flush();
    return;
  }
  switch (result) {
    case ReadResult::not_a_number:
      // A decimal comma, the Russian habit, is the likeliest cause.
      if (in.rdbuf()->sgetc() == ',') {
        err << texts::cause_decimal_comma;
      } else {
        err << texts::cause_not_a_number;
      }
      break;
    case ReadResult::out_of_range:
      if (is_int) {
        err << texts::cause_int_out_of_range;
      } else {
        err << texts::cause_real_out_of_range;
      }
      break;
    case ReadResult::input_ended:
    case ReadResult::ok:  // not reported: only a failed read comes here
      err << texts::cause_input_ended;
      break;
  }
  err.flush();
}

}  // namespace

int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, std::FILE* source) {
  constexpr int kFailedRead = 1;
  double x = 0.0;
  double y = 0.0;
  std::int32_t n = 0;

  // The system's reason when the read of `source` failed, 0 when it did not.
  const auto read_error = [source] {
    const int error = errno;
    return source != nullptr && std::ferror(source) != 0 ? error : 0;
  };
  out << texts::prompt_x;
  if (const ReadResult read = read_double(in, x); read != ReadResult::ok) {
    report_failed_read(in, err, 'x', read, false, read_error());
    return kFailedRead;
  }
  out << texts::prompt_y;
  if (const ReadResult read = read_double(in, y); read != ReadResult::ok) {
    report_failed_read(in, err, 'y', read, false, read_error());
    return kFailedRead;
  }
  out << texts::prompt_n;
  if (const ReadResult read = read_int(in, n); read != ReadResult::ok) {
    report_failed_read(in, err, 'n', read, true, read_error());
    return kFailedRead;
  }

  const auto [X, Y] = complex_power(x, y, n);
  out << texts::result_heading;
  out << texts::real_part_label << X << '\n';
  out << texts::imaginary_part_label << Y << '\n';
  return 0;
}

}  // namespace cpower
