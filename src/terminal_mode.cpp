#include "terminal_mode.hpp"

#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace cpower {

namespace {

constexpr int kTerminal = STDIN_FILENO;

// The signals that end the process once the mode is back, and those of
// job control.
constexpr std::array kEndingSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::array kJobControlSignals = {SIGTSTP, SIGCONT};
constexpr std::size_t kHandledCount = kEndingSignals.size() + kJobControlSignals.size();

// What the handlers share. They run one at a time, each blocking the
// others, and the main line touches these only with them blocked.
TerminalModes modes{};
volatile std::sig_atomic_t mode_is_set = 0;  // the one-key mode is ours to put back
int lifeline_fd = -1;
bool stops_are_discarded = false;
bool controls_the_terminal = true;  // where false, no job control hands it over
const char* request = nullptr;      // shown again once a stop is over
std::size_t request_size = 0;
struct SavedAction {
  int signal_number;
  struct sigaction action;  // as it was before
};
std::array<SavedAction, kHandledCount> saved_actions{};
struct sigaction saved_sigttou = {};
sigset_t saved_mask;  // of the main line, before the pause

// Every setting that tcsetattr sets.
bool same_terminal_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// What the one-key mode changes: canonical input and echo, VMIN and VTIME.
constexpr tcflag_t kOneKeyFlags = ICANON | ECHO;

// True where `mode` still waits for keys as the one-key mode set it: no
// canonical input, no echo. A VMIN or VTIME that someone set meanwhile is
// theirs to keep, and is no mode to put back.
bool still_one_key(const termios& mode) {
  return (mode.c_lflag & kOneKeyFlags) == (modes.one_key.c_lflag & kOneKeyFlags);
}

// `now` with each setting that the one-key mode changed, and that is still
// as it set it, as it was before; all else as it is now.
termios with_our_settings_put_back(termios now) {
  for (const tcflag_t flag : {tcflag_t{ICANON}, tcflag_t{ECHO}}) {
    if ((now.c_lflag & flag) == (modes.one_key.c_lflag & flag)) {
      now.c_lflag = (now.c_lflag & ~flag) | (modes.before.c_lflag & flag);
    }
  }
  for (const int slot : {VMIN, VTIME}) {
    if (now.c_cc[slot] == modes.one_key.c_cc[slot]) {
      now.c_cc[slot] = modes.before.c_cc[slot];
    }
  }
  return now;
}

// True while the terminal is ours to set: our process group is its
// foreground, or it is not our controlling terminal at all (setsid, su).
bool terminal_is_ours() {
  const pid_t foreground = tcgetpgrp(kTerminal);
  return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

extern "C" void on_sigttou(int /*signal_number*/) {}

// Sets `mode` where the terminal is ours. Should the shell take it in
// between, the kernel refuses the write: SIGTTOU is handled meanwhile,
// with no SA_RESTART, so the call fails (EINTR, or EIO in an orphaned
// group) rather than stopping us or succeeding, as it would were SIGTTOU
// ignored.
bool set_mode_if_ours(const termios& mode) {
  struct sigaction refusal = {};
  refusal.sa_handler = on_sigttou;
  sigemptyset(&refusal.sa_mask);
  struct sigaction saved = {};
  sigaction(SIGTTOU, &refusal, &saved);
  const bool set = terminal_is_ours() && tcsetattr(kTerminal, TCSANOW, &mode) == 0;
  sigaction(SIGTTOU, &saved, nullptr);
  return set;
}

// Sets `mode` as any job of the shell sets its terminal's: SIGTTOU is at
// its default action and unblocked all through the pause (but in
// set_mode_if_ours), so that in the background the kernel itself stops
// the process group at the write, and fg continues it there and the write
// goes on, now in the foreground; no check of whose the terminal is can go
// stale before the write. An orphaned group's write is refused (EIO).
bool set_mode_as_a_job(const termios& mode) {
  // An ending signal may act meanwhile, also in a handler that blocks it:
  // a job stopped at this write and told to end (kill %1 sends SIGTERM,
  // then SIGCONT, which only makes the write try again) ends.
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal_number : kEndingSignals) {
    sigaddset(&ending, signal_number);
  }
  sigset_t mask;
  sigprocmask(SIG_UNBLOCK, &ending, &mask);
  int result = 0;
  do {
    result = tcsetattr(kTerminal, TCSANOW, &mode);
  } while (result != 0 && errno == EINTR);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  return result == 0;
}

// Tells the helper where the terminal stands.
void tell(bool take_keys) {
  modes.take_keys = take_keys;
  if (lifeline_fd >= 0) {
    [[maybe_unused]] const ssize_t told = write(lifeline_fd, &modes, sizeof modes);
  }
}

// The mode before the pause goes back. On our controlling terminal, which
// the kernel keeps from us while the shell has it, that is each setting
// that the one-key mode changed and that is still so; whatever else
// someone changed meanwhile stays. A terminal that no job control hands
// over gets it back only where it is all still the one-key mode: someone
// else's mode may stand there.
void put_back() {
  if (mode_is_set != 0) {
    tell(false);
  }
  termios now{};
  if (mode_is_set != 0 && tcgetattr(kTerminal, &now) == 0) {
    if (controls_the_terminal) {
      const termios back = with_our_settings_put_back(now);
      if (!same_terminal_mode(back, now)) {
        set_mode_if_ours(back);
      }
    } else if (same_terminal_mode(now, modes.one_key)) {
      set_mode_if_ours(modes.before);
    }
  }
  mode_is_set = 0;
}

// True where an ending signal waits: it acts before the terminal is taken
// (kill %1 sends a stopped job SIGTERM, then SIGCONT).
bool an_ending_signal_waits() {
  sigset_t pending;
  sigpending(&pending);
  return std::ranges::any_of(kEndingSignals, [&pending](int signal_number) {
    return sigismember(&pending, signal_number) == 1;
  });
}

// Sets the one-key mode over the mode it finds, which is then the one to
// put back, unless the one-key mode is still in force; after a stop, shows
// the request again, as the screen has moved on.
void take_terminal(bool after_a_stop) {
  if (an_ending_signal_waits()) {
    return;
  }
  termios now{};
  if (tcgetattr(kTerminal, &now) != 0) {
    tell(true);  // the helper's read meets what this met
    return;
  }
  if (mode_is_set != 0 && still_one_key(now)) {
    return;
  }
  modes.before = now;
  mode_is_set = 0;
  modes.one_key = now;
  modes.one_key.c_lflag &= ~kOneKeyFlags;
  modes.one_key.c_cc[VMIN] = 1;
  modes.one_key.c_cc[VTIME] = 0;
  if (!set_mode_as_a_job(modes.one_key)) {
    tell(true);  // the helper's read meets what the write met
    return;
  }
  tcgetattr(kTerminal, &modes.one_key);  // as the driver took it
  mode_is_set = 1;
  tell(true);
  if (after_a_stop && request != nullptr) {
    [[maybe_unused]] const ssize_t shown = write(STDOUT_FILENO, request, request_size);
  }
}

// The mode goes back, then the signal, which SA_RESETHAND has reset to its
// default, ends the process once this handler returns and unblocks it.
extern "C" void on_ending_signal(int signal_number) {
  put_back();
  raise(signal_number);
}

// Ctrl+Z: the mode goes back and the process stops as by default, then
// handles the signal again once continued, and takes the terminal again as
// at SIGCONT: in an orphaned process group that does not lead its session
// the kernel discards the stop, and no SIGCONT comes. The stop is raised
// while the signal is still blocked, so that a second one that came
// meanwhile makes no second stop.
extern "C" void on_sigtstp(int signal_number) {
  const int saved_errno = errno;
  if (!stops_are_discarded) {
    put_back();
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    struct sigaction ours = {};
    sigaction(signal_number, &default_action, &ours);
    raise(signal_number);
    sigset_t mask;
    sigset_t stop_signal;
    sigemptyset(&stop_signal);
    sigaddset(&stop_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop_signal, &mask);  // stops here until SIGCONT
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    // The SIGCONT that ended a stop waits, blocked, for this handler's end.
    sigset_t pending;
    sigpending(&pending);
    take_terminal(sigismember(&pending, SIGCONT) == 1);
    sigaction(signal_number, &ours, nullptr);
  }
  errno = saved_errno;
}

extern "C" void on_sigcont(int /*signal_number*/) {
  const int saved_errno = errno;
  take_terminal(true);
  errno = saved_errno;
}

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) {
    sigaddset(&set, signal_number);
  }
  for (const int signal_number : kJobControlSignals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

// Handles `signal_number` by `handler` with `flags`, each handler blocking
// the others (but never SIGTTOU: see set_mode_if_ours), unless it was
// ignored, as under nohup or trap '' INT; keeps the action it replaces.
void handle(std::size_t slot, int signal_number, void (*handler)(int), int flags) {
  SavedAction& saved = saved_actions[slot];
  saved.signal_number = signal_number;
  sigaction(signal_number, nullptr, &saved.action);
  if (saved.action.sa_handler != SIG_IGN) {
    struct sigaction action = {};
    action.sa_mask = handled_signals();
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
  }
}

// A terminal that is not our controlling terminal (setsid, su) is the
// terminal of the shell that started the command that started us: the
// pause must end when that command ends, or it would go on reading the
// shell's terminal. On Linux the parent's death sends SIGHUP, which ends
// the process as any ending signal does; a parent that goes while that is
// set up is seen at once. Elsewhere the pause waits for its key.
void end_with_the_parent() {
#ifdef __linux__
  const pid_t parent = getppid();
  if (prctl(PR_SET_PDEATHSIG, SIGHUP) == 0 && getppid() != parent) {
    raise(SIGHUP);  // blocked: it acts, and no key is taken, once the mode is made
  }
#endif
}

void outlive_the_parent() {
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, 0);
#endif
}

}  // namespace

OneKeyMode::OneKeyMode(int lifeline, const char* shown_request) {
  const sigset_t handled = handled_signals();
  sigset_t mask;
  sigprocmask(SIG_BLOCK, &handled, &mask);
  termios now{};
  if (tcgetattr(kTerminal, &now) == 0) {
    on_terminal_ = true;
    lifeline_fd = lifeline;
    request = shown_request;
    request_size = shown_request != nullptr ? std::strlen(shown_request) : 0;
    stops_are_discarded = getsid(0) == getpgrp();
    controls_the_terminal = tcgetpgrp(kTerminal) >= 0 || errno != ENOTTY;
    std::size_t slot = 0;
    for (const int signal_number : kEndingSignals) {
      handle(slot++, signal_number, on_ending_signal,
             static_cast<int>(SA_RESETHAND));  // unsigned in glibc
    }
    handle(slot++, SIGTSTP, on_sigtstp, SA_RESTART);
    handle(slot++, SIGCONT, on_sigcont, SA_RESTART);
    if (!controls_the_terminal) {
      end_with_the_parent();
    }
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(SIGTTOU, &by_default, &saved_sigttou);
    saved_mask = mask;
    sigdelset(&mask, SIGTTOU);
    take_terminal(false);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

OneKeyMode::~OneKeyMode() {
  if (!on_terminal_) {
    return;
  }
  const sigset_t handled = handled_signals();
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  put_back();
  if (!controls_the_terminal) {
    outlive_the_parent();
  }
  for (const SavedAction& saved : saved_actions) {
    sigaction(saved.signal_number, &saved.action, nullptr);
  }
  sigaction(SIGTTOU, &saved_sigttou, nullptr);
  lifeline_fd = -1;
  request = nullptr;
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);  // what came meanwhile acts as before
}

void put_back_what_was_told(const TerminalModes& told) {
  termios now{};
  if (told.take_keys && tcgetattr(kTerminal, &now) == 0 && same_terminal_mode(now, told.one_key)) {
    set_mode_if_ours(told.before);
  }
}

}  // namespace cpower
