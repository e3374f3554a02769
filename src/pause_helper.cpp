// pause: writes a request to press a key and waits for one.
//
// The calculator's stand-in for the Windows command interpreter's "pause"
// on systems that have none. On a terminal it takes one key, with no Enter
// and no echo: the calculator that started it holds the terminal in that
// mode (see terminal_mode.hpp), and the helper only reads, leaving its
// signals to their defaults; run by itself, it holds the mode itself. It
// ends with the calculator, however that ends, and takes no key typed
// after that. On other input it reads one byte, returning at once at the
// end of input.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

enum class Wait : std::uint8_t { key, end_of_input, calculator_ended };

// Waits for a byte on `fd` and takes it, watching the calculator all the
// while. When the calculator has ended (`lifeline` hung up; what the
// calculator tells through it wakes nobody) nothing is taken, so no key
// typed after its end is lost. A read that is interrupted goes back to the
// wait, but only so many times: an input whose reads keep failing so (a
// file of a user-space file system) is no key.
Wait take_one_byte(int fd, int lifeline) {
  constexpr int kInterruptionsTaken = 100;
  std::array<pollfd, 2> watched{{{fd, POLLIN, 0}, {lifeline, 0, 0}}};
  for (int interrupted = 0; interrupted <= kInterruptionsTaken;) {
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno != EINTR) {
        return Wait::end_of_input;
      }
      ++interrupted;
      continue;
    }
    if (watched[1].revents != 0) {
      return Wait::calculator_ended;
    }
    if (watched[0].revents != 0) {
      char byte = 0;
      const ssize_t got = read(fd, &byte, 1);
      if (got < 0 && errno == EINTR) {
        ++interrupted;
        continue;
      }
      return got == 1 ? Wait::key : Wait::end_of_input;
    }
  }
  return Wait::end_of_input;
}

// Writes the request, converted for the screen when `fd` is a terminal, as
// the calculator converts its own texts: as the calculator hands it over,
// or, run by itself, converted here.
void write_request(int fd) {
  constexpr std::string_view request = cpower::texts::press_any_key.view();
  if (isatty(fd) == 0) {
    write_all(fd, request.data(), request.size());
    return;
  }
  if (const char* handed_over = std::getenv(cpower::kRequestVariable)) {
    write_all(fd, handed_over, std::strlen(handed_over));
    return;
  }
  std::array<char, request.size() * cpower::TerminalCharset::kMaxForm> shown{};
  const std::size_t size = cpower::TerminalCharset::of_user_locale().convert(request, shown.data());
  write_all(fd, shown.data(), size);
}

}  // namespace

int main() {
  // A calculator names its lifeline, if only by an empty name.
  std::optional<cpower::OneKeyMode> own_mode;
  if (std::getenv(cpower::kLifelineVariable) == nullptr) {
    own_mode.emplace(-1);
  }
  const int lifeline = cpower::inherited_lifeline();
  write_request(STDOUT_FILENO);

  const Wait result = take_one_byte(STDIN_FILENO, lifeline);
  if (result == Wait::calculator_ended) {
    // The screen is the shell's again: no line end on it.
    cpower::put_back_what_was_told(lifeline);
    return 0;
  }
  if (result == Wait::key && isatty(STDIN_FILENO) != 0) {
    // A key such as an arrow sends several bytes; the rest of them go too.
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  write_all(STDOUT_FILENO, "\n", 1);
  return 0;
}
