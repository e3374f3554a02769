// The outputs of the console on Linux (platform.hpp, platform_posix.cpp): a
// terminal shows the program's code page 866 texts in the character set of
// the user's locale.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>

#include "screen.hpp"
#include "terminal_charset.hpp"

namespace cpower {

// Hands what it is given to a C stream, converted from code page 866. It
// keeps no buffer of its own: the C stream buffers, as it does for the
// standard streams.
class TerminalOutput final : public ScreenOutput {
 public:
  TerminalOutput(std::FILE* file, const TerminalCharset& charset, ScreenLine& line)
      : ScreenOutput(line), file_(file), charset_(charset) {}

 private:
  void do_flush() override;
  std::size_t show(std::string_view cp866) override;

  std::FILE* file_;
  TerminalCharset charset_;
};

// Standard output and standard error, each where it is a terminal.
struct ShownOutputs {
  std::optional<TerminalOutput> out;
  std::optional<TerminalOutput> err;
};

}  // namespace cpower
