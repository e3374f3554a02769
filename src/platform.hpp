// What differs between the systems the calculator runs on: the console's
// character set, and where the "pause" command comes from.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <utility>

namespace cpower {

// What a screen is shown through: a stream buffer that converts the code
// page 866 text it is given and keeps no buffer of its own, so that every
// character goes to xsputn, which hands it on at once.
class ScreenBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) final {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
};

// Makes std::cout and std::cerr a code page 866 console while it lives:
// each of the two that is a screen shows the program's code page 866 texts
// readably, converted where they meet it. On Linux a terminal gets them in
// the character set of the user's locale; on Windows a console gets them as
// Unicode, whatever its code page. Files and pipes get the bytes as they
// are.
class Console {
 public:
  Console();

 private:
  // Shows `stream` through `buffer` while it lives.
  class Redirect {
   public:
    Redirect(std::ostream& stream, std::unique_ptr<ScreenBuffer> buffer)
        : stream_(stream), buffer_(std::move(buffer)), saved_(stream.rdbuf(buffer_.get())) {}
    ~Redirect() { stream_.rdbuf(saved_); }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;
    Redirect(Redirect&&) = delete;
    Redirect& operator=(Redirect&&) = delete;

   private:
    std::ostream& stream_;
    std::unique_ptr<ScreenBuffer> buffer_;
    std::streambuf* saved_;
  };

  std::optional<Redirect> out_;
  std::optional<Redirect> err_;
};

// Runs the command "pause" through std::system and returns once it has
// ended. It is our pause: on Windows the command interpreter's own; on
// Linux the helper of that name installed for the program, whose folder
// goes first on PATH. Where no such folder can be found, PATH finds no
// "pause" at all, and a line on `err` says so. On Linux the calculator
// holds the terminal in the one-key mode meanwhile (terminal_mode.hpp), and
// a pause that Ctrl+C or Ctrl+\ ended ends the calculator by that signal,
// as at a Windows console.
void run_pause(std::ostream& err);

// True when closing a descriptor of `file` reports no error that the
// system kept for a close (a file on NFS); `file` itself stays open, for
// whoever flushes it at exit.
bool close_reports_no_error(std::FILE* file);

}  // namespace cpower
