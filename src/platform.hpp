// What differs between the systems the calculator runs on: the console's
// character set, and where the "pause" command comes from.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "screen.hpp"

namespace cpower {

// Makes std::cout and std::cerr a code page 866 console while it lives:
// each of the two that is a screen shows the program's code page 866 texts
// readably, converted where they meet it. On Linux a terminal gets them in
// the character set of the user's locale; on Windows a console gets them as
// Unicode, whatever its code page. Files and pipes get the bytes as they
// are.
//
// Where standard output and standard error show the same screen, the two
// share its line, so that an error line starts a line of its own after a
// prompt (ScreenBuffer::start_line).
class Console {
 public:
  Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  Console(Console&&) = delete;
  Console& operator=(Console&&) = delete;
  ~Console() = default;

  // The pause's request as standard output's screen shows it, for a pause
  // of the program's own to write as it is; empty where standard output is
  // a file or a pipe, or where the system's pause writes its own.
  [[nodiscard]] const std::string& pause_request() const { return pause_request_; }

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

  ScreenLine out_line_;
  ScreenLine err_line_;  // unused where standard error shares out_line_
  std::string pause_request_;
  std::optional<Redirect> out_;
  std::optional<Redirect> err_;
};

// Runs the command "pause" through std::system and returns once it has
// ended. It is our pause: on Windows the command interpreter's own; on
// Linux the helper of that name installed for the program, whose folder
// goes first on PATH. Where no such folder can be found, PATH finds no
// "pause" at all, and a line on `err` says so. On Linux the helper gets
// its request as `console` shows it, so that it needs no locale of its
// own; the calculator holds the terminal in the one-key mode meanwhile
// (terminal_mode.hpp), and a pause that Ctrl+C or Ctrl+\ ended ends the
// calculator by that signal, as at a Windows console.
void run_pause(const Console& console, std::ostream& err);

// The error that the system kept for a close of `file` (a file on NFS), as
// closing a duplicate of its descriptor reports it, or 0; `file` itself
// stays open, for whoever flushes it at exit. Where no descriptor is left
// for a duplicate, there is nothing to tell, and 0.
int close_error(std::FILE* file);

}  // namespace cpower
