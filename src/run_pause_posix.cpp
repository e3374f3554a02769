// The pause on Linux: the calculator's own helper, found beside the
// program, run through std::system("pause") with the terminal in the
// one-key mode meanwhile.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "lifeline.hpp"
#include "pause_protocol.hpp"
#include "platform.hpp"
#include "terminal_mode.hpp"
#include "texts.hpp"

namespace cpower {

namespace {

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

// Puts the folder of our helper first on PATH; where there is none, PATH
// finds no "pause" at all, and a line on the screen says so.
void find_own_pause(Screen& screen) {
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
  screen.error_line({texts::pause_not_found.view()});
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

void run_pause(Console& console) {
  const int lifeline = hand_out_lifeline();
  find_own_pause(console.screen());
  // On a terminal the helper writes the request as the calculator's screen
  // shows it, with no locale or converter of its own to start.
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

}  // namespace cpower
