// The pause on Linux: the calculator's own helper (pause_helper_path.hpp),
// run through std::system("pause") with the terminal in the one-key mode
// meanwhile.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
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

// SIGTERM and SIGHUP at the pause end the helper first: the calculator
// lets go of the lifeline, which ends the helper at once, and ends itself
// by the signal once std::system has returned and the result still
// buffered for a file or a pipe has gone out. Only with a lifeline, and
// only where the signal has its default action: not where it was ignored.
// On a terminal the one-key mode puts the terminal back first, then hands
// the signal on to this handler (terminal_mode.hpp).
// The handler only notes the signal and closes a descriptor, which are
// safe in a handler.
volatile std::sig_atomic_t ending_signal = 0;
volatile std::sig_atomic_t held_lifeline = -1;

extern "C" void let_go_of_the_lifeline(int signal_number) {
  if (ending_signal == 0) {
    const int saved_errno = errno;  // std::system's, which tells whether a shell started
    ending_signal = signal_number;
    const int lifeline = held_lifeline;
    held_lifeline = -1;
    close(lifeline);
    errno = saved_errno;
  }
}

class EndingSignalsEndTheHelper {
 public:
  explicit EndingSignalsEndTheHelper(int lifeline) {
    if (lifeline < 0) {
      return;
    }
    held_lifeline = lifeline;
    struct sigaction action = {};
    action.sa_handler = let_go_of_the_lifeline;
    action.sa_flags = SA_RESTART;
    // As the terminal's handlers do, each blocks the others.
    sigemptyset(&action.sa_mask);
    for (const int blocked : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT}) {
      sigaddset(&action.sa_mask, blocked);
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      installed_[i] = sigaction(kSignals[i], nullptr, &saved_[i]) == 0 &&
                      saved_[i].sa_handler == SIG_DFL &&
                      sigaction(kSignals[i], &action, nullptr) == 0;
    }
  }
  ~EndingSignalsEndTheHelper() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (installed_[i]) {
        sigaction(kSignals[i], &saved_[i], nullptr);
      }
    }
    held_lifeline = -1;
  }
  EndingSignalsEndTheHelper(const EndingSignalsEndTheHelper&) = delete;
  EndingSignalsEndTheHelper& operator=(const EndingSignalsEndTheHelper&) = delete;
  EndingSignalsEndTheHelper(EndingSignalsEndTheHelper&&) = delete;
  EndingSignalsEndTheHelper& operator=(EndingSignalsEndTheHelper&&) = delete;

 private:
  static constexpr std::array kSignals = {SIGTERM, SIGHUP};
  std::array<struct sigaction, kSignals.size()> saved_{};
  std::array<bool, kSignals.size()> installed_{};
};

// SIGCHLD at its default while std::system waits: ignored (as a parent
// may leave it, across exec), the kernel reaps the shell itself, and the
// wait fails with ECHILD although the pause ran.
class ChildrenWaitedFor {
 public:
  ChildrenWaitedFor() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    set_ = sigaction(SIGCHLD, &action, &saved_) == 0;
  }
  ~ChildrenWaitedFor() {
    if (set_) {
      sigaction(SIGCHLD, &saved_, nullptr);
    }
  }
  ChildrenWaitedFor(const ChildrenWaitedFor&) = delete;
  ChildrenWaitedFor& operator=(const ChildrenWaitedFor&) = delete;
  ChildrenWaitedFor(ChildrenWaitedFor&&) = delete;
  ChildrenWaitedFor& operator=(ChildrenWaitedFor&&) = delete;

 private:
  struct sigaction saved_ = {};
  bool set_ = false;
};

// How long a result still buffered may wait for room on standard output.
constexpr int kRoomWaitMs = 1000;

// Ctrl+C or Ctrl+\ at the pause ends the calculator too, now that the
// terminal is back (std::system ignored the signal meanwhile), and so does
// a SIGTERM or SIGHUP that came meanwhile, once the result still buffered
// for a file or a pipe has gone out. Only the shell's own end by SIGINT or
// SIGQUIT tells of the keys: the shell runs the helper in its own process
// (dash, bash), and a shell that waits for it dies by the signal as well.
// An exit status of 128 + N would be no proof: any command may exit so.
void end_as_the_pause_did(int status, Screen& screen) {
  int signal_number = ending_signal;
  if (signal_number == 0 && WIFSIGNALED(status) &&
      (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
    signal_number = WTERMSIG(status);
  }
  struct sigaction action = {};
  if (signal_number != 0 && sigaction(signal_number, nullptr, &action) == 0 &&
      action.sa_handler == SIG_DFL) {
    // A reader that reads nothing would hold the end off for ever: the
    // result goes out where there is room for it within a second (a pipe
    // with room takes its few lines at once).
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&out, 1, kRoomWaitMs) != 0) {
      screen.flush();
    }
    raise(signal_number);  // not where it was ignored from the start
  }
}

}  // namespace

void run_pause(Console& console) {
  Screen& screen = console.screen();
  if (!put_own_pause_on_path(screen)) {
    return;
  }
  // An input that has failed is waited on no more (a pipe left non-blocking
  // whose writer stays), but for a terminal's, where a key can still come
  // (one left non-blocking) and the pause keeps the error on the screen.
  const bool input_failed = std::ferror(stdin) != 0 && isatty(STDIN_FILENO) == 0;
  int lifeline = -1;
  if (!hand_out_lifeline(COMPLEX_POWER_RELEASE, input_failed, lifeline)) {
    screen.error_line({texts::pause_without_memory.view()});
    return;
  }
  // On a terminal the helper writes the request as the calculator's screen
  // shows it, with no locale or converter of its own to start. Where that
  // cannot be handed over, the helper converts it itself.
  const char* request = console.pause_request();
  if (request == nullptr || !set_only_value(kRequestVariable, request)) {
    unsetenv(kRequestVariable);
  }
  // Where /bin/sh is bash, a function named pause that it was handed
  // (as bash exports them, in any version's form) would run instead.
  unsetenv("BASH_FUNC_pause%%");
  unsetenv("BASH_FUNC_pause()");
  int status = -1;
  SystemError error;
  {
    const EndingSignalsEndTheHelper ending(lifeline);
    const ChildrenWaitedFor waited_for;
    const OneKeyMode one_key(lifeline, request);  // over the ending signals' handler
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
