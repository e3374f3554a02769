// What a screen is shown through, and where its line stands: the console
// layer shows the standard streams on a screen through these buffers, and
// the dialogue asks for a line of its own there.
#pragma once

#include <streambuf>

namespace cpower {

// The line at the bottom of a screen, which one or more streams write to.
struct ScreenLine {
  bool open = false;          // what is shown last does not end a line
  bool echoes_input = false;  // the screen shows what the user types
};

// A stream buffer that shows code page 866 text on a screen, converted
// where it meets it. It keeps no buffer of its own, so that every
// character goes to show() at once.
class ScreenBuffer : public std::streambuf {
 public:
  explicit ScreenBuffer(ScreenLine& line) : line_(line) {}

  // Starts a line of its own for what comes next: ends the screen's line
  // unless the last text shown ended it, or, where the screen echoes the
  // input, the user ended it with Enter (`typed_a_line`).
  void start_line(bool typed_a_line) {
    if (line_.open && !(line_.echoes_input && typed_a_line)) {
      show("\n", 1);
    }
    line_.open = false;
  }

 protected:
  // Shows `size` bytes of code page 866 text; returns how many it showed.
  virtual std::streamsize show(const char* data, std::streamsize size) = 0;

  std::streamsize xsputn(const char* data, std::streamsize size) final {
    const std::streamsize shown = show(data, size);
    if (shown > 0) {
      line_.open = data[shown - 1] != '\n';
    }
    return shown;
  }

  int_type overflow(int_type c) final {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  ScreenLine& line_;
};

}  // namespace cpower
