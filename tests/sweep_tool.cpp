// Runs the dialogue once for every line of standard input and writes, for
// each, one line: the exit status, "|", what the dialogue wrote (line ends
// as spaces), "|", what it wrote as an error. Built for Linux and Windows
// alike, so that the two can be compared on many inputs in one run each.
#include <iostream>
#include <string>

#include "byte_source.hpp"
#include "dialogue.hpp"
#include "screen.hpp"

namespace {

std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return text;
}

}  // namespace

int main() {
  std::string input;
  while (std::getline(std::cin, input)) {
    cpower::ByteSource in(input);
    cpower::MemoryOutput out;
    cpower::MemoryOutput err;
    cpower::Screen screen(out, err);
    const int status = cpower::run_dialogue(in, screen);
    std::cout << status << '|' << one_line(out.text()) << '|' << one_line(err.text()) << '\n';
  }
  return 0;
}
