// The pause on Linux: the calculator's own helper, found beside the
// program, run through std::system("pause") with the terminal in the
// one-key mode meanwhile.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lifeline.hpp"
#include "pause_protocol.hpp"
#include "platform.hpp"
#include "system_error.hpp"
#include "terminal_mode.hpp"
#include "texts.hpp"

namespace cpower {

namespace {

// Text on the heap, made without exceptions: where memory runs out, the
// pause is skipped, and the run still ends as its result says.
class HeapText {
 public:
  HeapText() = default;
  ~HeapText() { std::free(data_); }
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
  void clear() { size_ = 0; }

  [[nodiscard]] char* data() { return data_; }
  [[nodiscard]] const char* c_str() const { return data_; }
  [[nodiscard]] std::string_view view() const { return {data_, size_}; }
  [[nodiscard]] std::size_t capacity() const { return capacity_ == 0 ? 0 : capacity_ - 1; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The folder of the running program, from /proc/self/exe rather than
// argv[0], which the caller chooses; empty when it cannot be read. False
// where memory ran out.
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
      const std::size_t slash = folder.view().rfind('/');
      folder.resize(slash == std::string_view::npos ? 0 : slash);
      return true;
    }
  }
}

// A folder can stand on PATH when its name is absolute and holds neither
// ':', which would split it, nor '%', which dash reads as the start of an
// option ("/bin%builtin").
bool can_stand_on_path(std::string_view folder) {
  return !folder.empty() && folder.front() == '/' &&
         folder.find_first_of(":%") == std::string_view::npos;
}

// True where `folder` holds a helper that can stand on PATH. False also
// where memory ran out: `memory_ran_out` says so.
bool holds_the_helper(std::string_view folder, HeapText& scratch, bool& memory_ran_out) {
  if (!can_stand_on_path(folder)) {
    return false;
  }
  scratch.clear();
  if (!scratch.append(folder) || !scratch.append("/pause")) {
    memory_ran_out = true;
    return false;
  }
  return access(scratch.c_str(), X_OK) == 0;
}

// PATH with `folder` first: the rest as it was, or the shell's default
// search path where PATH is not set at all. False where memory ran out.
bool put_first_on_path(std::string_view folder) {
  HeapText search_path;
  if (!search_path.append(folder)) {
    return false;
  }
  const char* path = std::getenv("PATH");
  if (path != nullptr) {
    if (*path != '\0' && (!search_path.append(":") || !search_path.append(path))) {
      return false;
    }
  } else if (const std::size_t size = confstr(_CS_PATH, nullptr, 0); size > 1) {
    const std::size_t start = search_path.view().size() + 1;
    if (!search_path.append(":") || !search_path.reserve(start + size)) {
      return false;
    }
    confstr(_CS_PATH, search_path.data() + start, size);
    search_path.resize(start + size - 1);
  }
  // An empty PATH would stand for the current folder: nothing is added then.
  return setenv("PATH", search_path.c_str(), 1) == 0;
}

// Puts the folder of our helper first on PATH. Where there is none, PATH
// finds no "pause" at all, and a line on the screen says so. False where
// memory ran out, when a line says that there will be no pause.
bool find_own_pause(Screen& screen) {
  // Where the helper is installed, seen from the program's folder (a moved
  // install, the build tree), and where it was configured to be.
  HeapText beside_program;
  HeapText scratch;
  bool memory_ran_out = !find_own_folder(beside_program);
  if (!memory_ran_out && !beside_program.view().empty() &&
      !beside_program.append("/" COMPLEX_POWER_HELPER_FROM_BIN)) {
    memory_ran_out = true;
  }
  for (const std::string_view folder :
       {beside_program.view(), std::string_view(COMPLEX_POWER_HELPER_DIR)}) {
    if (!memory_ran_out && holds_the_helper(folder, scratch, memory_ran_out)) {
      if (put_first_on_path(folder)) {
        return true;
      }
      memory_ran_out = true;
    }
  }
  if (memory_ran_out) {
    screen.error_line({texts::pause_without_memory.view()});
    return false;
  }
  // Rather no pause than someone else's: nothing is found in a folder that
  // does not exist (Debian keeps /nonexistent from existing).
  setenv("PATH", "/nonexistent", 1);
  screen.error_line({texts::pause_not_found.view()});
  return true;
}

// Ctrl+C or Ctrl+\ at the pause ends the calculator too, now that the
// terminal is back (std::system ignored the signal meanwhile). Only the
// shell's own end by the signal tells it: the shell runs the helper in its
// own process (dash, bash), and a shell that waits for it dies by the
// signal as well. An exit status of 128 + N would be no proof: any command
// may exit so.
void end_as_the_pause_did(int status) {
  const int signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  struct sigaction action = {};
  if ((signal_number == SIGINT || signal_number == SIGQUIT) &&
      sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
    raise(signal_number);  // not where it was ignored from the start
  }
}

}  // namespace

void run_pause(Console& console) {
  if (!find_own_pause(console.screen())) {
    return;
  }
  const int lifeline = hand_out_lifeline();
  // On a terminal the helper writes the request as the calculator's screen
  // shows it, with no locale or converter of its own to start.
  if (const char* request = console.pause_request()) {
    setenv(kRequestVariable, request, 1);
  } else {
    unsetenv(kRequestVariable);
  }
  // Where /bin/sh is bash, a function named pause that it was handed
  // (as bash exports them, in any version's form) would run instead.
  unsetenv("BASH_FUNC_pause%%");
  unsetenv("BASH_FUNC_pause()");
  int status = -1;
  SystemError error;
  {
    const OneKeyMode one_key(lifeline, console.pause_request());
    // A fixed command, no input of the user's in it.
    forget_c_library_error();
    status = std::system("pause");
    error = c_library_error();
  }
  if (status == -1) {  // no shell could be started (no memory, no process left)
    ReasonText room;
    console.screen().error_line(
        {texts::pause_not_started.view(), " (", describe(error, room), ").\n"});
  }
  end_as_the_pause_did(status);
}

}  // namespace cpower
