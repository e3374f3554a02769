// Writes the reader's test table as the fuzzer's first corpus: one file a
// case, for the read it tests and for the whole dialogue.
//   write_seeds FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "reader_cases.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  int count = 0;
  const auto write = [&](char mode, const char* input) {
    std::ofstream(folder + "/seed-" + std::to_string(count++), std::ios::binary) << mode << input;
  };
  for (const auto& c : cpower::reader_cases::kDoubleCases) {
    write('\0', c.input);
    write('\2', c.input);
  }
  for (const auto& c : cpower::reader_cases::kIntCases) {
    write('\1', c.input);
  }
  return 0;
}
