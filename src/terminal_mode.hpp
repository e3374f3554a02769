// Terminal modes and stops, as the calculator and its pause helper share
// them: whether a mode is still the one that was set, so that neither
// writes over a mode that someone else (the shell) has set since, and a
// stop by Ctrl+Z from within its handler.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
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

// From the handler of the stop signal `signal_number` (SIGTSTP): stops the
// process as the signal does by default, and handles it again once the
// process goes on (SIGCONT), as less and vim do. Async-signal-safe.
inline void stop_as_by_default(int signal_number) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours = {};
  sigaction(signal_number, &default_action, &ours);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
  raise(signal_number);  // stops here until SIGCONT
  sigaction(signal_number, &ours, nullptr);
}

}  // namespace cpower
