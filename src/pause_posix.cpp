// pause: writes a request to press a key and waits for one.
//
// The calculator's stand-in for the Windows command interpreter's "pause"
// on systems that have none. On a terminal it takes one key, with no Enter
// and no echo, and puts the terminal back as it was on every way out: a
// key, a signal, a stop by Ctrl+Z (the one-key mode comes back with fg, as
// less and vim do), and the end of the calculator that started it, however
// that ends. On other input it reads one byte, returning at once at the end
// of input.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string_view>

#include "lifeline.hpp"
#include "terminal_charset.hpp"
#include "terminal_mode.hpp"
#include "texts.hpp"

namespace {

// What the signal handlers read. A handler may read these because they are
// written once, before any handler is installed, and never again; the flag
// a handler tests is a volatile sig_atomic_t.
termios saved_mode{};
termios one_key_mode{};
volatile std::sig_atomic_t in_one_key_mode = 0;

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Puts the terminal back, but only while it is still ours and still in our
// mode. The kernel itself refuses the write once the shell has the
// terminal: SIGTTOU is handled and never blocked (see handle()), so a
// background process's tcsetattr fails (EINTR, or EIO in an orphaned
// process group) rather than succeeding or stopping us. And a mode that
// someone else has set since, the shell's, is left alone.
void restore_terminal() {
  termios now{};
  if (in_one_key_mode != 0 && tcgetattr(STDIN_FILENO, &now) == 0 &&
      cpower::same_terminal_mode(now, one_key_mode)) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  }
}

bool in_foreground() { return cpower::terminal_is_ours(STDIN_FILENO); }

// A signal that ends the pause: the terminal goes back, then the signal,
// whose handler SA_RESETHAND has already reset, ends the process once this
// handler returns and unblocks it.
extern "C" void end_by_signal(int signal_number) {
  restore_terminal();
  in_one_key_mode = 0;
  if (in_foreground()) {  // the line ends, but not on the shell's screen
    write_all(STDOUT_FILENO, "\n", 1);
  }
  raise(signal_number);
}

// A background tcsetattr's SIGTTOU: nothing to do, the call fails.
extern "C" void refused(int /*signal_number*/) {}

// Ctrl+Z: the terminal goes back and the process stops; see resume(). The
// calculator waits for this before it stops too, so the terminal is still
// ours here, and the shell takes it only once it is back as it was.
extern "C" void stop(int signal_number) {
  const int saved_errno = errno;
  restore_terminal();
  cpower::stop_as_by_default(signal_number);
  errno = saved_errno;
}

// fg: the one-key mode again, if the process is in the foreground.
extern "C" void resume(int /*signal_number*/) {
  const int saved_errno = errno;
  if (in_one_key_mode != 0 && in_foreground()) {
    tcsetattr(STDIN_FILENO, TCSANOW, &one_key_mode);
  }
  errno = saved_errno;
}

// Installs `handler` for `signal_number` unless the signal was ignored when
// the helper started (nohup, trap '' INT): then it stays ignored.
void handle(int signal_number, void (*handler)(int), int flags) {
  struct sigaction old = {};
  sigaction(signal_number, nullptr, &old);
  if (old.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // Every handled signal waits while a handler runs, but SIGTTOU: were it
  // blocked, a handler's tcsetattr would succeed from the background.
  sigemptyset(&action.sa_mask);
  for (const int blocked : kEndingSignals) {
    sigaddset(&action.sa_mask, blocked);
  }
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  sigaction(signal_number, &action, nullptr);
}

enum class Wait : std::uint8_t { key, end_of_input, calculator_ended };

// Waits for a byte on `fd` and takes it. When the calculator has ended
// (`lifeline` hung up) nothing is taken, so no key typed after its end is
// lost.
Wait take_one_byte(int fd, int lifeline) {
  std::array<pollfd, 2> watched{{{fd, POLLIN, 0}, {lifeline, POLLIN, 0}}};
  for (;;) {
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Wait::end_of_input;
    }
    if (watched[1].revents != 0) {
      return Wait::calculator_ended;
    }
    if (watched[0].revents != 0) {
      char byte = 0;
      ssize_t got = 0;
      do {
        got = read(fd, &byte, 1);
      } while (got < 0 && errno == EINTR);
      return got == 1 ? Wait::key : Wait::end_of_input;
    }
  }
}

Wait wait_for_key_on_terminal(int lifeline) {
  if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) {
    return take_one_byte(STDIN_FILENO, lifeline);
  }
  one_key_mode = saved_mode;
  one_key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  one_key_mode.c_cc[VMIN] = 1;
  one_key_mode.c_cc[VTIME] = 0;

  for (const int signal_number : kEndingSignals) {
    handle(signal_number, end_by_signal, SA_RESETHAND);
  }
  handle(SIGTSTP, stop, SA_RESTART);
  handle(SIGCONT, resume, SA_RESTART);
  // Even where the shell ignores it for us: no mode is written from the
  // background. No SA_RESTART, so that the refused call returns.
  struct sigaction refuse = {};
  refuse.sa_handler = refused;
  sigemptyset(&refuse.sa_mask);
  sigaction(SIGTTOU, &refuse, nullptr);

  in_one_key_mode = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &one_key_mode);
  const Wait result = take_one_byte(STDIN_FILENO, lifeline);
  if (result == Wait::key) {
    // A key such as an arrow sends several bytes; the rest of them go too.
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  restore_terminal();
  in_one_key_mode = 0;
  return result;
}

// Writes the request, converted for the screen when `fd` is a terminal, as
// the calculator converts its own texts.
void write_request(int fd) {
  constexpr std::string_view request = cpower::texts::press_any_key.view();
  if (isatty(fd) == 0) {
    write_all(fd, request.data(), request.size());
    return;
  }
  std::array<char, request.size() * cpower::TerminalCharset::kMaxForm> shown{};
  const std::size_t size = cpower::TerminalCharset::of_user_locale().convert(request, shown.data());
  write_all(fd, shown.data(), size);
}

}  // namespace

int main() {
  const int lifeline = cpower::inherited_lifeline();
  write_request(STDOUT_FILENO);

  const Wait result = isatty(STDIN_FILENO) != 0 ? wait_for_key_on_terminal(lifeline)
                                                : take_one_byte(STDIN_FILENO, lifeline);
  // After the calculator's end the screen is the shell's again.
  if (result != Wait::calculator_ended) {
    write_all(STDOUT_FILENO, "\n", 1);
  }
  return 0;
}
