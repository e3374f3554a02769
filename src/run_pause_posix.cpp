// The pause on Linux: the calculator's own helper (pause_helper_path.hpp),
// run through std::system("pause") with the terminal in the one-key mode
// meanwhile.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "lifeline.hpp"
#include "pause_helper_path.hpp"
#include "pause_protocol.hpp"
#include "platform.hpp"
#include "system_error.hpp"
#include "terminal_mode.hpp"
#include "texts.hpp"

namespace cpower {

namespace {

// Where no shell could be started, glibc's std::system returns as if the
// shell had exited with 127, and leaves the reason in errno; a shell that
// ran and found no "pause" exits with 127 too, but then std::system has
// set no error of its own (EINTR at most, from its wait). -1: no child
// could be made at all.
bool no_shell_started(int status, SystemError error) {
  if (status == -1) {
    return true;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 127 && error.code != 0 && error.code != EINTR;
}

// Ctrl+C or Ctrl+\ at the pause ends the calculator too, now that the
// terminal is back (std::system ignored the signal meanwhile), once the
// result still buffered for a file or a pipe has gone out. Only the
// shell's own end by the signal tells it: the shell runs the helper in its
// own process (dash, bash), and a shell that waits for it dies by the
// signal as well. An exit status of 128 + N would be no proof: any command
// may exit so.
void end_as_the_pause_did(int status, Screen& screen) {
  const int signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  struct sigaction action = {};
  if ((signal_number == SIGINT || signal_number == SIGQUIT) &&
      sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
    screen.flush();
    raise(signal_number);  // not where it was ignored from the start
  }
}

}  // namespace

void run_pause(Console& console) {
  Screen& screen = console.screen();
  if (!put_own_pause_first_on_path(screen)) {
    return;
  }
  // A failed input waits for no key: the helper is told so.
  int lifeline = -1;
  if (!hand_out_lifeline(COMPLEX_POWER_RELEASE, std::ferror(stdin) != 0, lifeline)) {
    screen.error_line({texts::pause_without_memory.view()});
    return;
  }
  // On a terminal the helper writes the request as the calculator's screen
  // shows it, with no locale or converter of its own to start. Where that
  // cannot be handed over, the helper converts it itself.
  const char* request = console.pause_request();
  if (request == nullptr || setenv(kRequestVariable, request, 1) != 0) {
    unsetenv(kRequestVariable);
  }
  // Where /bin/sh is bash, a function named pause that it was handed
  // (as bash exports them, in any version's form) would run instead.
  unsetenv("BASH_FUNC_pause%%");
  unsetenv("BASH_FUNC_pause()");
  int status = -1;
  SystemError error;
  {
    const OneKeyMode one_key(lifeline, request);
    // A fixed command, no input of the user's in it.
    forget_c_library_error();
    status = std::system("pause");
    error = c_library_error();
  }
  if (no_shell_started(status, error)) {  // no memory, no process left, no shell
    ReasonText room;
    screen.error_line({texts::pause_not_started.view(), " (", describe(error, room), ").\n"});
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kRefusedStatus) {
    screen.error_line({texts::pause_of_another_release.view()});
  }
  end_as_the_pause_did(status, screen);
}

}  // namespace cpower
