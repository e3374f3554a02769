#include "pause_helper_path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lifeline.hpp"
#include "texts.hpp"

namespace cpower {

namespace {

// Text on the heap, made without exceptions: where memory runs out, the
// pause is skipped, and the run still ends as its result says.
class HeapText {
 public:
  HeapText() = default;
  ~HeapText() { std::free(data_); }  // NOLINT(cppcoreguidelines-no-malloc)
  HeapText(const HeapText&) = delete;
  HeapText& operator=(const HeapText&) = delete;
  HeapText(HeapText&&) = delete;
  HeapText& operator=(HeapText&&) = delete;

  // Room for `capacity` characters and the terminating null; false where
  // memory ran out.
  bool reserve(std::size_t capacity) {
    if (capacity < capacity_) {
      return true;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc)
    auto* grown = static_cast<char*>(std::realloc(data_, capacity + 1));
    if (grown == nullptr) {
      return false;
    }
    data_ = grown;
    capacity_ = capacity + 1;
    return true;
  }
  bool append(std::string_view text) {
    if (!reserve(size_ + text.size())) {
      return false;
    }
    std::memcpy(data_ + size_, text.data(), text.size());
    resize(size_ + text.size());
    return true;
  }
  // Cuts the text to `size` characters, within the room reserved.
  void resize(std::size_t size) {
    size_ = size;
    data_[size_] = '\0';
  }

  [[nodiscard]] char* data() { return data_; }
  [[nodiscard]] const char* c_str() const { return data_; }
  [[nodiscard]] std::string_view view() const { return {data_, size_}; }
  [[nodiscard]] std::size_t capacity() const { return capacity_ == 0 ? 0 : capacity_ - 1; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Whether `path` leads to the running program. After a lazy unmount
// (umount -l), /proc/self/exe names it from its detached file system's own
// root, where another install may lie; a replaced program is "(deleted)".
bool is_the_running_program(const char* path) {
  struct stat running = {};
  struct stat named = {};
  return stat("/proc/self/exe", &running) == 0 && stat(path, &named) == 0 &&
         running.st_dev == named.st_dev && running.st_ino == named.st_ino;
}

// The folder of the running program, from /proc/self/exe rather than
// argv[0], which the caller chooses; empty when it cannot be read or no
// longer leads to the program. False where memory ran out.
bool find_own_folder(HeapText& folder) {
  for (std::size_t room = 256;; room *= 2) {  // no fixed limit: the link may be longer
    if (!folder.reserve(room)) {
      return false;
    }
    const ssize_t length = readlink("/proc/self/exe", folder.data(), folder.capacity());
    if (length < 0) {
      folder.resize(0);
      return true;
    }
    if (static_cast<std::size_t>(length) < folder.capacity()) {
      folder.resize(static_cast<std::size_t>(length));
      if (!is_the_running_program(folder.c_str())) {
        folder.resize(0);
        return true;
      }
      const std::size_t slash = folder.view().rfind('/');
      folder.resize(slash == std::string_view::npos ? 0 : slash);
      return true;
    }
  }
}

// A folder can stand on PATH by its name when that is absolute and holds
// neither ':', which would split it, nor '%', which dash reads as the
// start of an option ("/bin%builtin").
bool can_stand_on_path(std::string_view folder) {
  return !folder.empty() && folder.front() == '/' &&
         folder.find_first_of(":%") == std::string_view::npos;
}

// A name for `folder` that can stand on PATH: "/proc/self/fd/N", where N is
// a descriptor of the folder that the shell inherits, and whose /proc/self
// is the shell's own. Null where no descriptor is left.
using FolderName = std::array<char, 32>;
const char* name_by_descriptor(const char* folder, FolderName& name) {
  const int fd = above_standard_streams(open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0 || fcntl(fd, F_SETFD, 0) != 0) {
    if (fd >= 0) {
      close(fd);
    }
    return nullptr;
  }
  constexpr std::string_view kPrefix = "/proc/self/fd/";
  char* end = std::ranges::copy(kPrefix, name.data()).out;
  *std::to_chars(end, name.data() + name.size() - 1, fd).ptr = '\0';
  return name.data();
}

enum class Found : std::uint8_t { helper, none, no_memory };

// Makes our helper's folder all of PATH, where there is one.
Found find_own_pause() {
  HeapText folder;
  if (!find_own_folder(folder)) {
    return Found::no_memory;
  }
  if (folder.view().empty()) {
    return Found::none;
  }
  const std::size_t folder_size =
      folder.view().size() + 1 + std::strlen(COMPLEX_POWER_HELPER_FROM_BIN);
  if (!folder.append("/" COMPLEX_POWER_HELPER_FROM_BIN "/pause")) {
    return Found::no_memory;
  }
  if (access(folder.c_str(), X_OK) != 0) {
    return Found::none;
  }
  folder.resize(folder_size);
  FolderName by_descriptor{};
  const char* name = can_stand_on_path(folder.view())
                         ? folder.c_str()
                         : name_by_descriptor(folder.c_str(), by_descriptor);
  if (name == nullptr) {
    return Found::none;
  }
  // That folder alone: where the shell cannot execute our helper (one that
  // a build is rewriting), it goes on along PATH, and finds nothing else.
  // The helper starts no program, so it needs no PATH of its own.
  return set_only_value("PATH", name) ? Found::helper : Found::no_memory;
}

}  // namespace

bool put_own_pause_on_path(Screen& screen) {
  Found found = find_own_pause();
  // Rather no pause than someone else's: nothing is found in a folder that
  // does not exist (Debian keeps /nonexistent from existing).
  if (found == Found::none && !set_only_value("PATH", "/nonexistent")) {
    found = Found::no_memory;
  }
  if (found == Found::no_memory) {
    screen.error_line({texts::pause_without_memory.view()});
    return false;
  }
  if (found == Found::none) {
    screen.error_line({texts::pause_not_found.view()});
  }
  return true;
}

}  // namespace cpower
