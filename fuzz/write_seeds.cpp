// Writes the reader's test table as the fuzzer's first corpus: one file a
// case, for the read it tests and for the whole dialogue.
//   write_seeds FOLDER
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

#include "reader_cases.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  int count = 0;
  const auto write = [&](char mode, const std::string& input) {
    std::ofstream(folder + "/seed-" + std::to_string(count++), std::ios::binary) << mode << input;
  };
  for (const auto& c : cpower::reader_cases::kDoubleCases) {
    write('\0', c.input);
    write('\2', c.input);
  }
  for (const auto& c : cpower::reader_cases::kIntCases) {
    write('\1', c.input);
  }
  // Numbers longer than the digits the reader keeps: a halfway case with
  // and without a far nonzero digit, dropped digits before the point, long
  // runs of leading zeros, and so with the fuzzer's length set by these.
  const std::string zeros(900, '0');
  for (const std::string& input :
       {"9007199254740993." + zeros + "1", "9007199254740993." + zeros, "1" + zeros + "e-900",
        "0." + zeros + "25e900", "1e" + zeros + "1", std::string(820, '7') + ".5e-500"}) {
    write('\0', input);
  }
  for (const std::string& input : {zeros + "3", std::string(30, '9'), "-" + zeros + "2147483648"}) {
    write('\1', input);
  }
  // Byte-order marks: UTF-8's, UTF-16's both ways, and one broken off.
  using namespace std::string_literals;
  for (const std::string& input : {"\xEF\xBB\xBF"
                                   "3 4 2"s,
                                   "\xFF\xFE"
                                   "3\0 \0"
                                   "4\0 \0"
                                   "2\0"s,
                                   "\xFE\xFF"
                                   "\0"
                                   "-\0"
                                   "1\0.\0"
                                   "5"s,
                                   "\xEF\xBB"
                                   "3"s}) {
    for (const char mode : {'\0', '\1', '\2'}) {
      write(mode, input);
    }
  }
  return 0;
}
