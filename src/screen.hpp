// What the dialogue writes to: the screen, as standard output and standard
// error show it. Each of the two is an Output: the code page 866 bytes as
// they are (a file, a pipe, memory), or converted where they meet a screen
// (the platform's console layer, platform.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "system_error.hpp"

namespace cpower {

// The line at the bottom of a screen, which one or more outputs write to.
struct ScreenLine {
  bool mid_line = false;      // what is shown last does not end a line
  bool echoes_input = false;  // the screen shows what the user types
};

// One standard stream's way out, for code page 866 text. Once a write or
// a flush has failed, it writes nothing more, as a C++ stream that has gone
// bad, and keeps the reason of that failure, taken where it failed (by the
// end errno has changed).
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  Output(Output&&) = delete;
  Output& operator=(Output&&) = delete;
  virtual ~Output() = default;

  void write(std::string_view cp866) {
    if (!failure_) {
      do_write(cp866);
    }
  }
  void flush() {
    if (!failure_) {
      do_flush();
    }
  }
  // The reason of the write or flush that failed, of code 0 where it is
  // not known; nothing while every one has gone well.
  [[nodiscard]] const std::optional<SystemError>& failure() const { return failure_; }
  // The line of the screen this output shows, or nullptr where it is no
  // screen.
  virtual ScreenLine* screen_line() { return nullptr; }

 protected:
  virtual void do_write(std::string_view cp866) = 0;
  virtual void do_flush() = 0;
  // A write or a flush failed for `error`: nothing more is written, and
  // the first reason is the one kept.
  void failed(SystemError error) {
    if (!failure_) {
      failure_ = error;
    }
  }

 private:
  std::optional<SystemError> failure_;
};

// An output that shows its text on a screen, converted where it meets it
// (show), and keeps the screen's line up to date.
class ScreenOutput : public Output {
 public:
  explicit ScreenOutput(ScreenLine& line) : line_(line) {}
  ScreenLine* screen_line() final { return &line_; }

 protected:
  // Shows `cp866`; returns how many of its bytes were shown.
  virtual std::size_t show(std::string_view cp866) = 0;

 private:
  void do_write(std::string_view cp866) final {
    const std::size_t shown = show(cp866);
    if (shown > 0) {
      line_.mid_line = cp866[shown - 1] != '\n';
    }
  }

  ScreenLine& line_;
};

// The bytes as they are, to a C stream, which buffers them as it does for
// any file or pipe.
class StreamOutput final : public Output {
 public:
  explicit StreamOutput(std::FILE* file) : file_(file) {}

 private:
  void do_write(std::string_view cp866) override;
  void do_flush() override;

  std::FILE* file_;
};

// The bytes as they are but for each line end, which becomes CR LF as the
// Windows run time's text mode writes it, gathered in a buffer of the
// size the run time's own would have and handed to `send` a bufferful at a
// time, for the system's own call.
class CrLfOutput : public Output {
 protected:
  // Writes all of `bytes`; otherwise returns the reason it failed.
  virtual std::optional<SystemError> send(std::string_view bytes) = 0;

 private:
  void do_write(std::string_view cp866) final;
  void do_flush() final;

  std::array<char, 4096> buffer_{};
  std::size_t size_ = 0;
};

// The bytes as they are, kept in memory.
class MemoryOutput final : public Output {
 public:
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  void do_write(std::string_view cp866) override { text_.append(cp866); }
  void do_flush() override {}

  std::string text_;
};

class Screen {
 public:
  Screen(Output& out, Output& err) : out_(&out), err_(&err) {}

  // Writes a prompt to standard output, on the screen before the read
  // that follows it.
  void prompt(std::string_view text);

  // Writes `text` to standard output, left in the C stream's buffer.
  void write(std::string_view text) { out_->write(text); }

  // Writes `label` and `value` on a line of standard output, the number in
  // the g format of printf with six digits, as C++ streams print a double.
  // The line is left in the C stream's buffer.
  void result_line(std::string_view label, double value);

  // Writes a line of `parts` to standard error, after what standard output
  // holds. On a screen it starts a line of its own: the screen's line is
  // ended first unless the last text shown ended it, or, where the screen
  // echoes the input, the user ended it with Enter (`typed_a_line`).
  void error_line(std::initializer_list<std::string_view> parts, bool typed_a_line = false);

  // What standard output holds goes out now.
  void flush() { out_->flush(); }

 private:
  Output* out_;
  Output* err_;
};

}  // namespace cpower
