// The least work a pause does on a terminal: the one-key mode, the request
// (already in UTF-8), one key, the mode put back. No signals, no locale.
#include <termios.h>
#include <unistd.h>

#include <string_view>

int main() {
  constexpr std::string_view kRequest = "Для продолжения нажмите любую клавишу . . . ";
  termios saved{};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios one_key = saved;
    one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    one_key.c_cc[VMIN] = 1;
    one_key.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &one_key);
  }
  [[maybe_unused]] ssize_t done = write(STDOUT_FILENO, kRequest.data(), kRequest.size());
  char key = 0;
  done = read(STDIN_FILENO, &key, 1);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
  done = write(STDOUT_FILENO, "\n", 1);
  return 0;
}
