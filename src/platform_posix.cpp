#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform.hpp"

namespace cpower {

namespace {

// The folder of the running executable, from /proc/self/exe rather than
// argv[0], which the caller chooses; empty when it cannot be read.
std::string own_folder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    return {};
  }
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

// The shell's default search path, for when PATH is not set at all.
std::string default_search_path() {
  const std::size_t size = confstr(_CS_PATH, nullptr, 0);
  std::string path(size, '\0');
  if (size > 0) {
    confstr(_CS_PATH, path.data(), size);
    path.resize(size - 1);
  }
  return path;
}

}  // namespace

void prepare_pause_command() {
  const std::string folder = own_folder();
  // A ':' in the folder's name would split it in two on PATH.
  if (folder.empty() || folder.find(':') != std::string::npos) {
    return;
  }
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): one thread
  const std::string rest = path != nullptr ? path : default_search_path();
  setenv("PATH", (folder + ":" + rest).c_str(), 1);
}

}  // namespace cpower
