#include "platform.hpp"

namespace cpower {

// The command interpreter has "pause" built in.
void prepare_pause_command() {}

}  // namespace cpower
