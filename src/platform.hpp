// What differs between the systems the calculator runs on.
#pragma once

namespace cpower {

// Makes the command "pause", handed to std::system, reach a pause command:
// on Windows the command interpreter's own; on Linux the helper of that name
// that is installed beside the program, found by putting the program's own
// folder first on PATH.
void prepare_pause_command();

}  // namespace cpower
