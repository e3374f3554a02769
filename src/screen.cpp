/*
 * Composes prompts, results and error messages from parts and writes them to two outputs. The
 * plain outputs pass the bytes on unconverted, to a C stream or through a buffer to send(). A
 * failed write is not returned to the caller but noted through failed().
 */
#include "screen.hpp"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace cpower {

void StreamOutput::do_write(std::string_view cp866) {
  forget_c_library_error();
  if (std::fwrite(cp866.data(), 1, cp866.size(), file_) != cp866.size()) {
    failed(c_library_error());
  }
}

void StreamOutput::do_flush() {
  forget_c_library_error();
  if (std::fflush(file_) != 0) {
    failed(c_library_error());
  }
}

void CrLfOutput::do_write(std::string_view cp866) {
  for (const char c : cp866) {
    // Room for two, as a line end takes CR and LF: with one byte free, the buffer goes out first.
    if (size_ + 2 > buffer_.size()) {
      do_flush();
      if (failure()) {  // nothing more goes to a buffer that is not sent
        return;
      }
    }
    if (c == '\n') {
      buffer_[size_++] = '\r';
    }
    buffer_[size_++] = c;
  }
}

void CrLfOutput::do_flush() {
  if (size_ == 0) {
    return;
  }
  const std::string_view bytes(buffer_.data(), size_);
  // Emptied before the send, so bytes that fail are dropped, not sent again by the next flush.
  size_ = 0;
  if (const std::optional<SystemError> error = send(bytes)) {
    failed(*error);
  }
}

void Screen::prompt(std::string_view text) {
  out_->write(text);
  out_->flush();
}

void Screen::result_line(std::string_view label, double value) {
  std::array<char, 32> number{};  // "-1.23457e+308" at most, or the run time's NaN
  // Six significant digits: 1234567 gives 1.23457e+06.
  const int length = std::snprintf(number.data(), number.size(), "%g", value);
  out_->write(label);
  if (length > 0) {
    out_->write({number.data(), static_cast<std::size_t>(length)});
  }
  out_->write("\n");
}

void Screen::error_line(std::initializer_list<std::string_view> parts, bool typed_a_line) {
  // Keeps a buffered result ahead of the error where both share a screen.
  out_->flush();
  if (ScreenLine* line = err_->screen_line(); line != nullptr && line->mid_line) {
    // Where the screen echoes the input, the user's Enter has ended it.
    if (!line->echoes_input || !typed_a_line) {
      err_->write("\n");
    }
    line->mid_line = false;
  }
  for (const std::string_view part : parts) {
    err_->write(part);
  }
  err_->flush();
}

}  // namespace cpower
