// pause: writes a request to press a key and waits for one.
//
// The calculator's stand-in for the Windows command interpreter's "pause"
// on systems that have none. On a terminal it takes one key, with no Enter
// and no echo, all of it (an escape sequence, a UTF-8 character) and no
// more, leaving what was typed after it to the shell. The calculator that
// started it holds the terminal in that mode (see terminal_mode.hpp), and
// the helper only reads, leaving the signals of job control to their
// defaults but for a read or write refused in the background; run by
// itself, it holds the mode itself. It ends with the calculator, however
// that ends, and takes no key typed after that. On other input it reads
// one byte, returning at once at the end of input. It reads nothing where
// its calculator's input has already failed, and pauses for no calculator
// of another release.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "lifeline.hpp"
#include "pause_protocol.hpp"
#include "terminal_charset.hpp"
#include "terminal_mode.hpp"
#include "texts.hpp"

namespace {

// Writes `data` to `fd` once poll finds room, so that a wait for room (a
// pipe whose reader reads nothing) ends when `lifeline` hangs up, as the
// calculator ends: false then. PIPE_BUF at most a write, which then fits
// in a pipe at once.
bool write_all(int fd, const char* data, std::size_t size, int lifeline = -1) {
  while (size > 0) {
    std::array<pollfd, 2> watched{{{fd, POLLOUT, 0}, {lifeline, 0, 0}}};
    if (poll(watched.data(), watched.size(), -1) < 0 && errno == EINTR) {
      continue;
    }
    if (watched[1].revents != 0) {
      return false;
    }
    const ssize_t written = write(fd, data, std::min<std::size_t>(size, PIPE_BUF));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return true;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

enum class Wait : std::uint8_t { byte, none, end_of_input, calculator_ended };

// The calculator that started the helper, as its lifeline tells: whether
// the terminal is the pause's, so that a key may be taken, and the modes
// to put back should it be killed.
struct Calculator {
  int lifeline = -1;
  bool keys_may_be_taken = true;
  cpower::TerminalModes told{};
  bool told_any = false;
  // The terminal is not our controlling terminal (setsid, su): the end of
  // the command that started the calculator, which Ctrl+C brings, reaches
  // the calculator only through that command's end, a moment later.
  bool ends_from_elsewhere = false;

  // Reads what the calculator has told; false once it has ended.
  bool hear() {
    cpower::TerminalModes record{};
    for (;;) {
      const ssize_t got = read(lifeline, &record, sizeof record);
      if (got == sizeof record) {
        told = record;
        told_any = true;
        keys_may_be_taken = record.take_keys;
      } else if (got == 0) {
        return false;
      } else if (got < 0 && errno != EINTR) {
        return true;  // EAGAIN: all told
      }
    }
  }
};

// How often the helper looks whether the job has been brought to the
// foreground while the terminal is not the pause's, and how long a key on
// a terminal that ends from elsewhere waits for the calculator's word.
constexpr int kForegroundLookMs = 50;
constexpr int kEndFromElsewhereMs = 100;

// Where the terminal is not the pause's and yet our job is its foreground,
// fg has handed it over without a SIGCONT (bash's fg of a job that runs in
// the background): SIGWINCH tells the calculator to look at it again. The
// job's other processes take it as any change of the terminal.
void tell_of_the_foreground(int fd) {
  const pid_t job = getpgrp();
  if (tcgetpgrp(fd) == job) {
    killpg(job, SIGWINCH);
  }
}

// True where another job of the session has the terminal `fd`.
bool in_the_background(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground > 0 && foreground != getpgrp();
}

// True where the calculator speaks within `timeout_ms`.
bool calculator_speaks(const Calculator& calculator, int timeout_ms) {
  pollfd lifeline{calculator.lifeline, POLLIN, 0};
  return poll(&lifeline, 1, timeout_ms) != 0;
}

// One wait for a byte on `fd`, up to `timeout_ms` (-1: for ever): whether
// one may be read now, or what came instead.
enum class Step : std::uint8_t { read, again, interrupted, timed_out, failed, calculator_ended };

// Waits once, hearing the calculator meanwhile, and watching `fd` only
// while it lets keys be taken; while it does not, and the wait is for the
// first byte of a key, it looks now and then whether fg has handed the
// terminal over. The `first` byte of a key, where the calculator ends
// from elsewhere, may be read only once the calculator has had time to
// say that it ends: the keys typed right after Ctrl+C are the shell's.
Step wait_once(int fd, Calculator& calculator, int timeout_ms, bool first) {
  const bool may_take = calculator.keys_may_be_taken;
  const auto wanted = static_cast<short>(may_take ? POLLIN : 0);
  std::array<pollfd, 2> watched{{{fd, wanted, 0}, {calculator.lifeline, POLLIN, 0}}};
  const bool looks = !may_take && timeout_ms < 0;
  const int ready = poll(watched.data(), watched.size(), looks ? kForegroundLookMs : timeout_ms);
  if (ready < 0) {
    return errno == EINTR ? Step::interrupted : Step::failed;
  }
  if (watched[1].revents != 0) {
    return calculator.hear() ? Step::again : Step::calculator_ended;
  }
  if (ready == 0) {
    if (!looks) {
      return Step::timed_out;
    }
    tell_of_the_foreground(fd);
    return Step::again;
  }
  const bool wait_for_word = first && calculator.ends_from_elsewhere;
  return wait_for_word && calculator_speaks(calculator, kEndFromElsewhereMs) ? Step::again
                                                                             : Step::read;
}

// Waits for a byte on `fd`, up to `timeout_ms` (-1: for ever), and takes
// it into `byte`, reading only while the calculator lets keys be taken.
// When it has ended (the lifeline hung up) nothing is taken, so no key
// typed after its end is lost. A wait or read that is interrupted goes on,
// but only so many times: an input whose reads keep failing so (a file of
// a user-space file system) is no key.
Wait take_byte(int fd, Calculator& calculator, int timeout_ms, unsigned char& byte,
               bool first = false) {
  constexpr int kInterruptionsTaken = 100;
  for (int interrupted = 0; interrupted <= kInterruptionsTaken;) {
    switch (wait_once(fd, calculator, timeout_ms, first)) {
      case Step::read:
        break;
      case Step::again:
        continue;
      case Step::interrupted:
        ++interrupted;
        continue;
      case Step::timed_out:
        return Wait::none;
      case Step::failed:
        return Wait::end_of_input;
      case Step::calculator_ended:
        return Wait::calculator_ended;
    }
    const ssize_t got = read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) {
      ++interrupted;
      continue;
    }
    if (got < 0 && errno == EAGAIN) {  // a terminal left non-blocking: wait on
      continue;
    }
    // A byte seen just before a stop (Ctrl+Z with the next keys), read once
    // continued in the background: the read fails, SIGTTIN being ignored,
    // and the wait goes on until fg, as the calculator tells or as looked.
    if (got < 0 && errno == EIO && in_the_background(fd)) {
      calculator_speaks(calculator, kForegroundLookMs);
      continue;
    }
    return got == 1 ? Wait::byte : Wait::end_of_input;
  }
  return Wait::end_of_input;
}

// How long the bytes of one key may come apart: an escape sequence over a
// slow line, as readline and vim wait for one.
constexpr int kWithinAKeyMs = 100;

// The bytes of one key on a terminal after its first, each taken where it
// comes within kWithinAKeyMs of the one before.
struct KeyBytes {
  int fd;
  Calculator& calculator;
  unsigned char byte;  // the last taken
  Wait last = Wait::byte;

  bool next() { return (last = take_byte(fd, calculator, kWithinAKeyMs, byte)) == Wait::byte; }

  // The rest of a UTF-8 character whose lead byte was the last taken,
  // where the terminal's characters are UTF-8.
  void take_rest_of_character() {
    if (byte < 0xC2 || byte > 0xF4 || !cpower::TerminalCharset::user_locale_is_utf8()) {
      return;
    }
    int following = 1;  // the lead byte tells how many follow it
    if (byte >= 0xF0) {
      following = 3;
    } else if (byte >= 0xE0) {
      following = 2;
    }
    for (; following > 0 && next(); --following) {
    }
  }

  // After Escape: the rest of a sequence, or the key that Alt went with;
  // nothing where none comes, for Escape itself. Escape twice (Alt and
  // Escape) is a whole key: a terminal cannot be read ahead, and what
  // follows it may be the next command's first letter.
  void take_rest_of_escape() {
    constexpr unsigned char kEscape = 0x1B;
    if (!next() || byte == kEscape) {
      return;
    }
    if (byte == '[') {
      take_rest_of_control_sequence();
    } else if (byte == 'O') {  // SS3: one byte, after a modifier's digit in old xterms
      if (next() && byte >= '0' && byte <= '9') {
        next();
      }
    } else {
      take_rest_of_character();
    }
  }

  // After ESC [: parameter and intermediate bytes, then a final one; the
  // Linux console's F1 to F5 (ESC [ [ and a letter) and a mouse report of
  // X10's (ESC [ M and three bytes) as they come.
  void take_rest_of_control_sequence() {
    if (!next()) {
      return;
    }
    if (byte == '[') {
      next();
      return;
    }
    if (byte == 'M') {
      for (int coordinate = 0; coordinate < 3 && next(); ++coordinate) {
      }
      return;
    }
    constexpr int kLongestSequence = 32;
    // Up to the final byte, 0x40 to 0x7E.
    for (int taken = 0; taken < kLongestSequence && (byte < 0x40 || byte > 0x7E); ++taken) {
      if (!next()) {
        return;
      }
    }
  }
};

// Takes one key on `fd`: where it is a terminal, every byte of the key and
// no more; else one byte.
Wait take_one_key(int fd, Calculator& calculator) {
  unsigned char first = 0;
  const Wait wait = take_byte(fd, calculator, -1, first, true);
  if (wait != Wait::byte || isatty(fd) == 0) {
    return wait;
  }
  // A key takes the bytes that belong to it, and no more: whatever comes
  // after is whoever reads the terminal next's, as type-ahead.
  KeyBytes key{fd, calculator, first};
  if (first == 0x1B) {
    key.take_rest_of_escape();
  } else {
    key.take_rest_of_character();
  }
  return key.last == Wait::calculator_ended ? Wait::calculator_ended : Wait::byte;
}

// Writes `text` to `fd`, converted for the screen when `fd` is a terminal,
// as the calculator converts its own texts; as write_all.
bool write_shown(int fd, std::string_view text, int lifeline = -1) {
  constexpr std::size_t kLongest = 128;
  if (isatty(fd) == 0 || text.size() > kLongest) {
    return write_all(fd, text.data(), text.size(), lifeline);
  }
  std::array<char, kLongest * cpower::TerminalCharset::kMaxForm> shown{};
  const std::size_t size = cpower::TerminalCharset::of_user_locale().convert(text, shown.data());
  return write_all(fd, shown.data(), size, lifeline);
}

// Writes the request: on a terminal as the calculator hands it over, or,
// run by itself, converted here. False where the calculator ended first.
bool write_request(int fd, int lifeline) {
  if (const char* handed_over = std::getenv(cpower::kRequestVariable);
      handed_over != nullptr && isatty(fd) != 0) {
    return write_all(fd, handed_over, std::strlen(handed_over), lifeline);
  }
  return write_shown(fd, cpower::texts::press_any_key.view(), lifeline);
}

}  // namespace

int main() {
  // Only a calculator of this release: another may tell what this one
  // cannot read, and the two would own the terminal as they each see it.
  // A calculator that names its release says itself why there is no pause.
  const cpower::HandedOver handed = cpower::handed_over();
  if (handed.by_a_calculator && handed.release != COMPLEX_POWER_RELEASE) {
    if (!handed.with_a_release) {
      write_shown(STDERR_FILENO, cpower::texts::pause_of_another_release.view());
    }
    return cpower::kRefusedStatus;
  }
  // A calculator always hands something over. Run by itself, the helper
  // holds the mode, and hears what its own mode tells through a pipe of
  // its own as it would hear a calculator.
  std::optional<cpower::OneKeyMode> own_mode;
  Calculator calculator;
  calculator.lifeline = handed.lifeline;
  if (!handed.by_a_calculator) {
    std::array<int, 2> ends{-1, -1};
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
      ends = {-1, -1};
    }
    own_mode.emplace(ends[1], nullptr);
    calculator.lifeline = ends[0];
  }
  // On a terminal, a calculator tells when its keys may be taken.
  calculator.keys_may_be_taken = calculator.lifeline < 0 || isatty(STDIN_FILENO) == 0;
  if (!calculator.keys_may_be_taken) {
    calculator.ends_from_elsewhere = tcgetpgrp(STDIN_FILENO) < 0 && errno == ENOTTY;
    // A write of the mode that the kernel refuses the calculator in the
    // background sends SIGTTOU to the whole job, and a read of ours there
    // SIGTTIN: the helper goes on, and the job is not stopped again.
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
  }
  bool ended = !write_request(STDOUT_FILENO, calculator.lifeline);
  if (ended) {
    calculator.hear();                // its last word: the mode to put back
  } else if (!handed.input_failed) {  // an input that has already failed is not waited on
    ended = take_one_key(STDIN_FILENO, calculator) == Wait::calculator_ended;
  }
  if (ended) {
    // The screen is the shell's again: no line end on it.
    if (calculator.told_any) {
      cpower::put_back_what_was_told(calculator.told);
    }
    return 0;
  }
  write_all(STDOUT_FILENO, "\n", 1, calculator.lifeline);
  return 0;
}
