// pause: writes a request to press a key and waits for one.
//
// The calculator's stand-in for the Windows command interpreter's "pause"
// on systems that have none. On a terminal it takes one key, with no Enter
// and no echo, and puts the terminal back as it was on every way out; on
// other input it reads one byte, returning at once at the end of input.
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "terminal_charset.hpp"
#include "texts.hpp"

namespace {

// The terminal's mode before the pause, for the signal handler to restore.
termios saved_mode{};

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

// Reads one byte; false at the end of input or on an error.
bool read_one_byte(int fd) {
  char byte = 0;
  ssize_t got = 0;
  do {
    got = read(fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

extern "C" void restore_and_reraise(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  static_cast<void>(write(STDOUT_FILENO, "\n", 1));
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void wait_for_key_on_terminal() {
  if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) {
    read_one_byte(STDIN_FILENO);
    return;
  }
  struct sigaction restore {};
  restore.sa_handler = restore_and_reraise;
  sigemptyset(&restore.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaction(signal_number, &restore, nullptr);
  }

  termios one_key = saved_mode;
  one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  one_key.c_cc[VMIN] = 1;
  one_key.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &one_key);

  read_one_byte(STDIN_FILENO);
  // A key such as an arrow sends several bytes; the rest of them go too.
  tcflush(STDIN_FILENO, TCIFLUSH);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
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
  write_request(STDOUT_FILENO);

  if (isatty(STDIN_FILENO) != 0) {
    wait_for_key_on_terminal();
  } else {
    read_one_byte(STDIN_FILENO);
  }

  write_all(STDOUT_FILENO, "\n", 1);
  return 0;
}
