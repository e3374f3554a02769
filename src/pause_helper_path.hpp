// The calculator's own pause helper, found beside the program, and its
// folder made all of PATH, so that the shell of std::system("pause") runs
// it and no other "pause".
#pragma once

#include "screen.hpp"

namespace cpower {

// Makes PATH the folder of the program's own helper alone: the folder
// that the install lays out beside the program's bin (as /proc/self/exe
// shows it, in a moved install and the build tree too), and nowhere else,
// so that no helper of another install runs. Where there is none, PATH
// finds no "pause" at all, and a line on `screen` says so. False where
// PATH could not be changed (no memory), when a line says that there will
// be no pause: then none may run, as PATH may still find someone else's.
bool put_own_pause_on_path(Screen& screen);

}  // namespace cpower
