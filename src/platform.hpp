// What differs between the systems the calculator runs on: the console's
// character set, and where the "pause" command comes from.
#pragma once

#include <iosfwd>
#include <memory>
#include <streambuf>

namespace cpower {

// Makes std::cout and std::cerr a code page 866 console while it lives. On
// Windows the console shows the program's bytes by its code page already.
// On Linux each of the two that is a terminal gets the bytes converted into
// the character set of the user's locale; files and pipes get them as they
// are.
class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  Console(Console&&) = delete;
  Console& operator=(Console&&) = delete;

 private:
  std::unique_ptr<std::streambuf> out_;
  std::unique_ptr<std::streambuf> err_;
  std::streambuf* saved_out_ = nullptr;
  std::streambuf* saved_err_ = nullptr;
};

// Makes the command "pause", handed to std::system, reach our pause: on
// Windows the command interpreter's own; on Linux the helper of that name
// installed for the program, whose folder goes first on PATH. Where no such
// folder can be found, PATH finds no "pause" at all, and a line on `err`
// says so.
void prepare_pause_command(std::ostream& err);

}  // namespace cpower
