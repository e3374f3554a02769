// A C stream's lock, and its getc without the lock, as the Windows run time
// names them.
#pragma once

#include <cstdio>

namespace cpower::unlocked_stdio {

inline void lock(std::FILE* file) { _lock_file(file); }
inline void unlock(std::FILE* file) { _unlock_file(file); }
// Only while the stream is locked.
inline int get_byte(std::FILE* file) { return _getc_nolock(file); }

}  // namespace cpower::unlocked_stdio
