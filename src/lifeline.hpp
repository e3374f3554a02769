// How the pause helper knows that its calculator has ended, by any means,
// SIGKILL too: the calculator holds the only write end of a pipe, which the
// kernel closes when it ends, and the helper watches the read end, which it
// inherits through the shell that std::system starts (whether that shell
// runs the helper in its own process or in a child). The read end's number
// travels in the environment. Through the pipe the calculator also tells
// the terminal modes it sets (TerminalModes), which the helper reads once
// the pipe is closed.
#pragma once

namespace cpower {

inline constexpr const char* kLifelineVariable = "COMPLEX_POWER_LIFELINE";

// The helper's request to press a key as the calculator's screen shows it,
// where standard output is a terminal: the helper then writes it as it is,
// with no locale or converter of its own to start.
inline constexpr const char* kRequestVariable = "COMPLEX_POWER_REQUEST";

// In the calculator, before std::system("pause"): makes the pipe, on
// numbers above the standard streams', nonblocking, and names its read end
// in the environment. Both ends stay open until the process ends, which is
// the point. Returns the write end. Where no pipe can be made (no
// descriptor left), the name is empty, not even one the calculator
// inherited, and it returns -1; the variable is still there, so the helper
// knows that a calculator started it.
int hand_out_lifeline();

// In the helper: the read end, or -1 (poll ignores it) when there is none
// or it names no pipe above the standard streams.
int inherited_lifeline();

}  // namespace cpower
