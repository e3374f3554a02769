#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "lifeline.hpp"
#include "platform.hpp"
#include "terminal_charset.hpp"
#include "terminal_mode.hpp"
#include "texts.hpp"

namespace cpower {

namespace {

// Hands what it is given to a C stream, converted from code page 866. It
// keeps no buffer of its own: the C stream buffers, as it does for the
// standard streams.
class TerminalBuffer final : public ScreenBuffer {
 public:
  TerminalBuffer(std::FILE* file, const TerminalCharset& charset, ScreenLine& line)
      : ScreenBuffer(line), file_(file), charset_(charset) {}

 protected:
  std::streamsize show(const char* data, std::streamsize size) override {
    if (charset_.is_identity()) {
      return static_cast<std::streamsize>(
          std::fwrite(data, 1, static_cast<std::size_t>(size), file_));
    }
    constexpr std::size_t kChunk = 256;
    std::array<char, kChunk * TerminalCharset::kMaxForm> converted{};
    const std::string_view text(data, static_cast<std::size_t>(size));
    for (std::size_t done = 0; done < text.size(); done += kChunk) {
      const std::size_t length = charset_.convert(text.substr(done, kChunk), converted.data());
      if (std::fwrite(converted.data(), 1, length, file_) != length) {
        return static_cast<std::streamsize>(done);
      }
    }
    return size;
  }

  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  std::FILE* file_;
  TerminalCharset charset_;
};

// The terminal that `fd` is, by its device number, or nothing for a file
// or a pipe.
std::optional<dev_t> terminal_of(int fd) {
  struct stat status = {};
  if (isatty(fd) == 0 || fstat(fd, &status) != 0) {
    return std::nullopt;
  }
  return status.st_rdev;
}

// The folder of the running program, from /proc/self/exe rather than
// argv[0], which the caller chooses; empty when it cannot be read.
std::string own_folder() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) {
      return {};
    }
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path.substr(0, path.rfind('/'));
    }
    path.resize(path.size() * 2);  // no fixed limit: the link may be longer
  }
}

// A folder can stand on PATH when its name is absolute and holds neither
// ':', which would split it, nor '%', which dash reads as the start of an
// option ("/bin%builtin").
bool can_stand_on_path(const std::string& folder) {
  return !folder.empty() && folder.front() == '/' &&
         folder.find_first_of(":%") == std::string::npos;
}

// The shell's default search path, for when PATH is not set at all.
std::string default_search_path() {
  const std::size_t size = confstr(_CS_PATH, nullptr, 0);
  std::string path(size, '\0');
  if (size > 0) {
    confstr(_CS_PATH, path.data(), size);
    path.resize(size - 1);
  }
  return path;
}

}  // namespace

Console::Console() {
  const std::optional<dev_t> out_terminal = terminal_of(STDOUT_FILENO);
  const std::optional<dev_t> err_terminal = terminal_of(STDERR_FILENO);
  if (!out_terminal && !err_terminal) {
    return;
  }
  const TerminalCharset charset = TerminalCharset::of_user_locale();
  const std::optional<dev_t> in_terminal = terminal_of(STDIN_FILENO);
  termios input_mode{};
  const bool echoes = in_terminal && tcgetattr(STDIN_FILENO, &input_mode) == 0 &&
                      (input_mode.c_lflag & static_cast<tcflag_t>(ECHO)) != 0;
  out_line_.echoes_input = echoes && in_terminal == out_terminal;
  err_line_.echoes_input = echoes && in_terminal == err_terminal;
  if (out_terminal) {
    out_.emplace(std::cout, std::make_unique<TerminalBuffer>(stdout, charset, out_line_));
    constexpr std::string_view request = texts::press_any_key.view();
    pause_request_.resize(request.size() * TerminalCharset::kMaxForm);
    pause_request_.resize(charset.convert(request, pause_request_.data()));
  }
  if (err_terminal) {
    ScreenLine& line = err_terminal == out_terminal ? out_line_ : err_line_;
    err_.emplace(std::cerr, std::make_unique<TerminalBuffer>(stderr, charset, line));
  }
}

namespace {

// Puts the folder of our helper first on PATH; where there is none, PATH
// finds no "pause" at all, and `err` says so.
void find_own_pause(std::ostream& err) {
  // Where the helper is installed, seen from the program's folder (a moved
  // install, the build tree), and where it was configured to be.
  std::string beside_program = own_folder();
  if (!beside_program.empty()) {
    beside_program += "/" COMPLEX_POWER_HELPER_FROM_BIN;
  }
  for (const std::string& folder : {beside_program, std::string(COMPLEX_POWER_HELPER_DIR)}) {
    if (can_stand_on_path(folder) && access((folder + "/pause").c_str(), X_OK) == 0) {
      const char* path = std::getenv("PATH");
      const std::string rest = path != nullptr ? path : default_search_path();
      std::string search_path = folder;
      if (!rest.empty()) {  // an empty PATH entry would stand for the current folder
        search_path.append(":").append(rest);
      }
      setenv("PATH", search_path.c_str(), 1);
      return;
    }
  }
  // Rather no pause than someone else's: nothing is found in a folder that
  // does not exist (Debian keeps /nonexistent from existing).
  setenv("PATH", "/nonexistent", 1);
  err << texts::pause_not_found;
  err.flush();
}

// Ctrl+C or Ctrl+\ at the pause ends the calculator too, now that the
// terminal is back (std::system ignored the signal meanwhile). Only the
// shell's own end by the signal tells it: the shell runs the helper in its
// own process (dash, bash), and a shell that waits for it dies by the
// signal as well. An exit status of 128 + N would be no proof: any command
// may exit so.
void end_as_the_pause_did(int status) {
  const int signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  struct sigaction action = {};
  if ((signal_number == SIGINT || signal_number == SIGQUIT) &&
      sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
    raise(signal_number);  // not where it was ignored from the start
  }
}

}  // namespace

void run_pause(const Console& console, std::ostream& err) {
  const int lifeline = hand_out_lifeline();
  find_own_pause(err);
  if (console.pause_request().empty()) {
    unsetenv(kRequestVariable);
  } else {
    setenv(kRequestVariable, console.pause_request().c_str(), 1);
  }
  // Where /bin/sh is bash, a function named pause that it was handed
  // (as bash exports them, in any version's form) would run instead.
  unsetenv("BASH_FUNC_pause%%");
  unsetenv("BASH_FUNC_pause()");
  int status = -1;
  {
    const OneKeyMode one_key(lifeline);
    // A fixed command, no input of the user's in it.
    status = std::system("pause");
  }
  end_as_the_pause_did(status);
}

// A duplicate's close reports what the file system kept for a close, and
// the stream's own descriptor stays open.
int close_error(std::FILE* file) {
  const int copy = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    return 0;
  }
  return close(copy) == 0 ? 0 : errno;
}

}  // namespace cpower
