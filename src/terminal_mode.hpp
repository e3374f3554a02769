// Terminal modes, as the calculator and its pause helper compare them: the
// one-key mode the helper sets, and whether a mode is still the one that
// was set, so that neither writes over a mode that someone else (the
// shell) has set since.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace cpower {

// Every setting that tcsetattr sets.
inline bool same_terminal_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// True while the process group of the caller is the terminal's foreground.
inline bool terminal_is_ours(int fd) { return tcgetpgrp(fd) == getpgrp(); }

}  // namespace cpower
