#include "terminal_mode.hpp"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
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
struct SavedAction {
  int signal_number;
  struct sigaction action;  // as it was before
};
std::array<SavedAction, kHandledCount> saved_actions{};

// Every setting that tcsetattr sets.
bool same_terminal_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// True while the terminal is ours to set: our process group is its
// foreground, or it is not our controlling terminal at all (setsid, su),
// and then no shell's job control hands it to anyone else.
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

// The mode before the pause goes back, unless someone else has set one.
void put_back() {
  termios now{};
  if (mode_is_set != 0 && tcgetattr(kTerminal, &now) == 0 &&
      same_terminal_mode(now, modes.one_key)) {
    set_mode_if_ours(modes.before);
  }
  mode_is_set = 0;
}

// Sets the one-key mode over the mode it finds, which is then the one to
// put back, unless the one-key mode is still in force. In the background
// it stops the process group for terminal input instead, as a read would:
// fg continues it, and its SIGCONT brings it here again.
void take_terminal() {
  termios now{};
  if (tcgetattr(kTerminal, &now) != 0) {
    return;
  }
  if (mode_is_set == 0 || !same_terminal_mode(now, modes.one_key)) {
    modes.before = now;
    mode_is_set = 0;
  }
  if (!terminal_is_ours()) {
    kill(0, SIGTTIN);
    return;
  }
  if (mode_is_set != 0) {
    return;
  }
  modes.one_key = modes.before;
  modes.one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.one_key.c_cc[VMIN] = 1;
  modes.one_key.c_cc[VTIME] = 0;
  if (!set_mode_if_ours(modes.one_key)) {
    return;
  }
  tcgetattr(kTerminal, &modes.one_key);  // as the driver took it
  mode_is_set = 1;
  if (lifeline_fd >= 0) {
    [[maybe_unused]] const ssize_t told = write(lifeline_fd, &modes, sizeof modes);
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
// the kernel discards the stop, and no SIGCONT comes.
extern "C" void on_sigtstp(int signal_number) {
  const int saved_errno = errno;
  if (!stops_are_discarded) {
    put_back();
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    struct sigaction ours = {};
    sigaction(signal_number, &default_action, &ours);
    sigset_t stop_signal;
    sigemptyset(&stop_signal);
    sigaddset(&stop_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
    raise(signal_number);  // stops here until SIGCONT
    sigaction(signal_number, &ours, nullptr);
    take_terminal();
  }
  errno = saved_errno;
}

extern "C" void on_sigcont(int /*signal_number*/) {
  const int saved_errno = errno;
  take_terminal();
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

}  // namespace

OneKeyMode::OneKeyMode(int lifeline) {
  const sigset_t handled = handled_signals();
  sigset_t mask;
  sigprocmask(SIG_BLOCK, &handled, &mask);
  termios now{};
  if (tcgetattr(kTerminal, &now) == 0) {
    on_terminal_ = true;
    lifeline_fd = lifeline;
    stops_are_discarded = getsid(0) == getpgrp();
    std::size_t slot = 0;
    for (const int signal_number : kEndingSignals) {
      handle(slot++, signal_number, on_ending_signal,
             static_cast<int>(SA_RESETHAND));  // unsigned in glibc
    }
    handle(slot++, SIGTSTP, on_sigtstp, SA_RESTART);
    handle(slot++, SIGCONT, on_sigcont, SA_RESTART);
    take_terminal();
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

OneKeyMode::~OneKeyMode() {
  if (!on_terminal_) {
    return;
  }
  const sigset_t handled = handled_signals();
  sigset_t mask;
  sigprocmask(SIG_BLOCK, &handled, &mask);
  put_back();
  for (const SavedAction& saved : saved_actions) {
    sigaction(saved.signal_number, &saved.action, nullptr);
  }
  lifeline_fd = -1;
  sigprocmask(SIG_SETMASK, &mask, nullptr);  // what came meanwhile acts as it did before
}

void put_back_what_was_told(int lifeline) {
  TerminalModes told{};
  TerminalModes record{};
  bool any = false;
  while (read(lifeline, &record, sizeof record) == sizeof record) {
    told = record;
    any = true;
  }
  termios now{};
  if (any && tcgetattr(kTerminal, &now) == 0 && same_terminal_mode(now, told.one_key)) {
    set_mode_if_ours(told.before);
  }
}

}  // namespace cpower
