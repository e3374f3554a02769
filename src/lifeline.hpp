// What the calculator hands its pause helper in the environment
// (pause_protocol.hpp): its release, the lifeline (the pipe that ends the
// helper with its calculator) and whether its input has failed. The read
// end reaches the helper through the shell that std::system starts,
// whether that shell runs the helper in its own process or in a child.
#pragma once

#include <string_view>

#include "pause_protocol.hpp"

namespace cpower {

// Moves `fd` to a number above the standard streams' (with close-on-exec
// set), closing the old one: with a standard stream closed, a descriptor
// would take its number, and the helper would take it for its input or
// its output. Returns the new number, or -1.
int above_standard_streams(int fd);

// Sets `name` to `value` alone. An environment may hold a name more than
// once (execve allows it): setenv changes only the first, and the shell
// takes the last; unsetenv removes them all. False where either fails.
bool set_only_value(const char* name, const char* value);

// In the calculator, before std::system("pause"): makes the pipe, on
// numbers above the standard streams', nonblocking, and names its read end
// in the environment, with `release` and `input_failed`. Both ends stay
// open until the process ends, which is the point. The write end goes to
// `write_end`, or -1 where no pipe can be made (no descriptor left): then
// none is named. False where the environment cannot be changed (no
// memory): then what it names is no longer sure, and no pause may run.
bool hand_out_lifeline(std::string_view release, bool input_failed, int& write_end);

// What the helper was handed.
struct HandedOver {
  bool by_a_calculator = false;  // the variable is there, if only empty
  bool with_a_release = false;   // of a calculator that names its release
  std::string_view release;
  int lifeline = -1;  // -1 (poll ignores it): none, or no pipe above the standard streams
  bool input_failed = false;
};

// In the helper: what its calculator handed it.
HandedOver handed_over();

}  // namespace cpower
