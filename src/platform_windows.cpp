#include "platform.hpp"

namespace cpower {

// The console shows the bytes by its code page, 866 on a Russian system.
Console::Console() = default;
Console::~Console() = default;

// The command interpreter has "pause" built in.
void prepare_pause_command(std::ostream& /*err*/) {}

}  // namespace cpower
