// The lifeline's two ends (pause_protocol.hpp): the pipe that ends the
// helper with its calculator. The read end reaches the helper through the
// shell that std::system starts, whether that shell runs the helper in its
// own process or in a child.
#pragma once

#include "pause_protocol.hpp"

namespace cpower {

// In the calculator, before std::system("pause"): makes the pipe, on
// numbers above the standard streams', nonblocking, and names its read end
// in the environment. Both ends stay open until the process ends, which is
// the point. Returns the write end. Where no pipe can be made (no
// descriptor left), the name is empty, not even one the calculator
// inherited, and it returns -1.
int hand_out_lifeline();

// In the helper: the read end, or -1 (poll ignores it) when there is none
// or it names no pipe above the standard streams.
int inherited_lifeline();

}  // namespace cpower
