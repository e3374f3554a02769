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

// The signals that end the process once the mode is back, and those after
// which the terminal may be ours again: SIGCONT, and SIGWINCH, which the
// helper sends where the job was brought to the foreground without one
// (bash's fg of a job that runs in the background).
constexpr std::array kEndingSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::array kTakingSignals = {SIGCONT, SIGWINCH};
constexpr std::size_t kHandledCount = kEndingSignals.size() + 1 + kTakingSignals.size();

// What the handlers share. They run one at a time, each blocking the
// others, and the main line touches these only with them blocked.
TerminalModes modes{};
volatile std::sig_atomic_t mode_is_set = 0;  // the one-key mode is ours to put back
volatile std::sig_atomic_t ending = 0;       // an ending signal came: no taking again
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
sigset_t saved_mask;  // of the main line, before the pause

// Every setting that tcsetattr sets.
bool same_terminal_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// What the one-key mode changes: canonical input and echo, flow control
// (so that Ctrl+S and Ctrl+Q are keys), VMIN and VTIME.
constexpr tcflag_t kOneKeyFlags = ICANON | ECHO;
constexpr tcflag_t kOneKeyInputFlags = IXON;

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
  if ((now.c_iflag & kOneKeyInputFlags) == (modes.one_key.c_iflag & kOneKeyInputFlags)) {
    now.c_iflag = (now.c_iflag & ~kOneKeyInputFlags) | (modes.before.c_iflag & kOneKeyInputFlags);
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

// Sets `mode` where the terminal is ours, or, `over_the_shell`, even where
// the shell has taken it meanwhile. Should the shell take it in between,
// the kernel refuses the write: SIGTTOU is handled meanwhile, with no
// SA_RESTART, so the call fails (EINTR, or EIO in an orphaned group)
// rather than stopping us or succeeding, as it would were SIGTTOU ignored
// or blocked, which is how a write over the shell is made. Either way the
// process never stops in the background, where an ending signal could not
// act (mksh's kill %1 sends SIGCONT, then SIGTERM).
bool write_mode(const termios& mode, bool over_the_shell) {
  struct sigaction refusal = {};
  refusal.sa_handler = over_the_shell ? SIG_IGN : on_sigttou;
  sigemptyset(&refusal.sa_mask);
  struct sigaction saved = {};
  sigaction(SIGTTOU, &refusal, &saved);
  sigset_t sigttou;
  sigemptyset(&sigttou);
  sigaddset(&sigttou, SIGTTOU);
  sigset_t mask;
  sigprocmask(SIG_UNBLOCK, &sigttou, &mask);
  const bool set =
      (over_the_shell || terminal_is_ours()) && tcsetattr(kTerminal, TCSANOW, &mode) == 0;
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGTTOU, &saved, nullptr);
  return set;
}

// Tells the helper where the terminal stands.
void tell(bool take_keys) {
  modes.take_keys = take_keys;
  if (lifeline_fd >= 0) {
    [[maybe_unused]] const ssize_t told = write(lifeline_fd, &modes, sizeof modes);
  }
}

// The mode before the pause goes back. On our controlling terminal in the
// foreground, that is each setting that the one-key mode changed and that
// is still so; whatever else someone changed meanwhile stays. Where the
// shell has the terminal already (a wrapper that the signal ended first,
// as `dash -c 'complex-power; true'`), and on a terminal that no job
// control hands over, it goes back only where the mode is all still the
// one-key mode: else someone else's mode stands there, and stays.
void put_back() {
  if (mode_is_set != 0) {
    tell(false);
  }
  termios now{};
  if (mode_is_set != 0 && tcgetattr(kTerminal, &now) == 0) {
    const termios back = with_our_settings_put_back(now);
    const bool set_by_us = same_terminal_mode(now, modes.one_key);
    if (controls_the_terminal && terminal_is_ours()) {
      if (!same_terminal_mode(back, now) && !write_mode(back, false) && set_by_us) {
        write_mode(back, true);  // the shell took the terminal in between
      }
    } else if (set_by_us) {
      write_mode(back, true);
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
// the request again, as the screen has moved on. Only in the foreground:
// in the background the mode found is the shell's own (busybox's and
// mksh's line editing, zle), and a write would stop the job; there the
// process reads nothing, writes nothing and goes on, and the terminal is
// taken once fg hands it over, at the SIGCONT that comes with it or at
// the helper's SIGWINCH.
void take_terminal(bool after_a_stop) {
  if (ending != 0 || an_ending_signal_waits() || !terminal_is_ours()) {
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
  modes.one_key.c_iflag &= ~kOneKeyInputFlags;
  modes.one_key.c_cc[VMIN] = 1;
  modes.one_key.c_cc[VTIME] = 0;
  if (!write_mode(modes.one_key, false)) {
    if (terminal_is_ours()) {
      tell(true);  // the helper's read meets what the write met
    }
    return;  // else the shell took the terminal in between: taken at fg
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
// Where the process had a handler of its own for it (the calculator's,
// which ends its helper first), that one is the signal's again and runs
// now, and the terminal is taken no more.
extern "C" void on_ending_signal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  put_back();
  ending = 1;
  const struct sigaction& before =
      std::ranges::find(saved_actions, signal_number, &SavedAction::signal_number)->action;
  if (before.sa_handler == SIG_DFL) {
    raise(signal_number);
  } else {
    sigaction(signal_number, &before, nullptr);
    if ((before.sa_flags & SA_SIGINFO) != 0) {
      before.sa_sigaction(signal_number, info, context);
    } else {
      before.sa_handler(signal_number);
    }
  }
  errno = saved_errno;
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

// SIGCONT, or the helper's SIGWINCH: the terminal may be ours again.
extern "C" void on_taking_signal(int /*signal_number*/) {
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
  sigaddset(&set, SIGTSTP);
  for (const int signal_number : kTakingSignals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

// Handles `signal_number` by `action` (its handler and flags), each
// handler blocking the others (but never SIGTTOU: see write_mode), unless
// it was ignored, as under nohup or trap '' INT; keeps the action it
// replaces.
void handle(std::size_t slot, int signal_number, struct sigaction action) {
  SavedAction& saved = saved_actions[slot];
  saved.signal_number = signal_number;
  sigaction(signal_number, nullptr, &saved.action);
  if (saved.action.sa_handler != SIG_IGN) {
    action.sa_mask = handled_signals();
    sigaction(signal_number, &action, nullptr);
  }
}

struct sigaction restarting(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  return action;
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
    ending = 0;
    struct sigaction ending_action = {};
    ending_action.sa_sigaction = on_ending_signal;
    ending_action.sa_flags = static_cast<int>(SA_RESETHAND) | SA_SIGINFO;  // unsigned in glibc
    std::size_t slot = 0;
    for (const int signal_number : kEndingSignals) {
      handle(slot++, signal_number, ending_action);
    }
    handle(slot++, SIGTSTP, restarting(on_sigtstp));
    for (const int signal_number : kTakingSignals) {
      handle(slot++, signal_number, restarting(on_taking_signal));
    }
    if (!controls_the_terminal) {
      end_with_the_parent();
    }
    saved_mask = mask;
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
  lifeline_fd = -1;
  request = nullptr;
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);  // what came meanwhile acts as before
}

void put_back_what_was_told(const TerminalModes& told) {
  termios now{};
  if (told.take_keys && tcgetattr(kTerminal, &now) == 0 && same_terminal_mode(now, told.one_key)) {
    write_mode(told.before, true);  // also where the shell has taken the terminal
  }
}

}  // namespace cpower
