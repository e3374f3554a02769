// A C stream's lock, and its getc without the lock, as POSIX names them.
#pragma once

#include <cstdio>

namespace cpower::unlocked_stdio {

inline void lock(std::FILE* file) { flockfile(file); }
inline void unlock(std::FILE* file) { funlockfile(file); }
// Only while the stream is locked.
inline int get_byte(std::FILE* file) { return getc_unlocked(file); }

}  // namespace cpower::unlocked_stdio
