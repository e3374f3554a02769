// Preloaded into a program: setenv of the variable that FAILING_SETENV
// names fails with ENOMEM, as where memory has run out.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int setenv(const char* name, const char* value, int replace) {
  const char* failing = std::getenv("FAILING_SETENV");
  if (failing != nullptr && std::strcmp(failing, name) == 0) {
    errno = ENOMEM;
    return -1;
  }
  using Setenv = int (*)(const char*, const char*, int);
  static const auto real = reinterpret_cast<Setenv>(dlsym(RTLD_NEXT, "setenv"));
  return real(name, value, replace);
}
