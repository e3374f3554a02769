// The reader's table of cases: input, result, value, what is left unread.
// The unit tests check them; the fuzzer starts from them.
#pragma once

#include <cstdint>

#include "number_reader.hpp"

namespace cpower::reader_cases {

// Where a failed read must leave the variable alone.
constexpr double kUntouched = -12345.0;
constexpr std::int32_t kUntouchedInt = 777;

struct DoubleCase {
  const char* input;
  ReadStatus result;
  double value;  // kUntouched where the read must leave it alone
  const char* rest;
};

inline const DoubleCase kDoubleCases[] = {
    {"3 4 2", ReadStatus::ok, 3, " 4 2"},
    {"  \t\r\n\v\f-2.5\r\n", ReadStatus::ok, -2.5, "\r\n"},
    {"+7", ReadStatus::ok, 7, ""},
    {"1.2.3", ReadStatus::ok, 1.2, ".3"},
    {".3\n", ReadStatus::ok, 0.3, "\n"},
    {"5.", ReadStatus::ok, 5, ""},
    {"-0", ReadStatus::ok, -0.0, ""},
    {"1e3x", ReadStatus::ok, 1000, "x"},
    {"2.5E-1", ReadStatus::ok, 0.25, ""},
    // The exponent mark is taken after a digit even when no exponent
    // follows; the part that does not convert is dropped.
    {"2e", ReadStatus::ok, 2, ""},
    {"2e+", ReadStatus::ok, 2, ""},
    {"2e-x", ReadStatus::ok, 2, "x"},
    {"2e5e", ReadStatus::ok, 2e5, "e"},
    {"0x1A", ReadStatus::ok, 0, "x1A"},
    {"1,5", ReadStatus::ok, 1, ",5"},
    {"1e-310", ReadStatus::ok, 1e-310, ""},  // subnormal, still in range
    {"00012.50", ReadStatus::ok, 12.5, ""},
    // Nothing that converts.
    {",5", ReadStatus::not_a_number, kUntouched, ",5"},
    {"x", ReadStatus::not_a_number, kUntouched, "x"},
    {"inf", ReadStatus::not_a_number, kUntouched, "inf"},
    {"nan", ReadStatus::not_a_number, kUntouched, "nan"},
    {"-", ReadStatus::not_a_number, kUntouched, ""},
    {"+x", ReadStatus::not_a_number, kUntouched, "x"},
    {".", ReadStatus::not_a_number, kUntouched, ""},
    {".e5", ReadStatus::not_a_number, kUntouched, "e5"},
    {"-.", ReadStatus::not_a_number, kUntouched, ""},
    // Beyond a double: the conversion reports a range error.
    {"1e309", ReadStatus::out_of_range, kUntouched, ""},
    {"-1e400 ", ReadStatus::out_of_range, kUntouched, " "},
    {"1e-400", ReadStatus::out_of_range, kUntouched, ""},
    // No number before the end.
    {"", ReadStatus::input_ended, kUntouched, ""},
    {" \r\n\t", ReadStatus::input_ended, kUntouched, ""},
};

struct IntCase {
  const char* input;
  ReadStatus result;
  std::int32_t value;
  const char* rest;
};
inline const IntCase kIntCases[] = {
    {"2\n", ReadStatus::ok, 2, "\n"},
    {" -15 ", ReadStatus::ok, -15, " "},
    {"+3", ReadStatus::ok, 3, ""},
    {"2.5", ReadStatus::ok, 2, ".5"},
    {"2e3", ReadStatus::ok, 2, "e3"},
    {"0x10", ReadStatus::ok, 0, "x10"},
    {"007", ReadStatus::ok, 7, ""},
    {"2147483647", ReadStatus::ok, 2147483647, ""},
    {"-2147483648", ReadStatus::ok, -2147483647 - 1, ""},
    {"2147483648", ReadStatus::out_of_range, kUntouchedInt, ""},
    {"-2147483649", ReadStatus::out_of_range, kUntouchedInt, ""},
    {"99999999999999999999 1", ReadStatus::out_of_range, kUntouchedInt, " 1"},
    {"-", ReadStatus::not_a_number, kUntouchedInt, ""},
    {"+-1", ReadStatus::not_a_number, kUntouchedInt, "-1"},
    {".5", ReadStatus::not_a_number, kUntouchedInt, ".5"},
    {"x", ReadStatus::not_a_number, kUntouchedInt, "x"},
    {"\n\n", ReadStatus::input_ended, kUntouchedInt, ""},
};

}  // namespace cpower::reader_cases
