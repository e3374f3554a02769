// Runs the built calculator as a user's script would, with piped input, and
// compares the bytes it writes with the table below.
//
//   e2e_tests [--windows] [gtest options] -- COMMAND [ARGS...]
//
// The expected texts are written in UTF-8 and turned into code page 866 by
// iconv, apart from the program's own conversion. "{pause}" stands for what
// the pause command writes. With --windows, the Windows forms are expected:
// CR LF line ends, and the command interpreter's own pause, whose output is
// taken from running "COMMAND[0] cmd /c pause" (COMMAND[0] being wine), and
// the result before the pause (see the test).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A build under the sanitizers, whose run time needs /proc and descriptors
// of its own to report.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Options {
  bool windows = false;
  std::vector<std::string> command;
};
Options options;

// ---------------------------------------------------------------- the cases

#define PX "Действительная часть комплексного числа x = "
#define PY "Мнимая часть комплексного числа y = "
#define PN "Степень n = "
#define PROMPTS PX PY PN
#define RESULT(X, Y) "Результат равен:\nДействительная часть " X "\nМнимая часть " Y "\n"
#define ERROR(TEXT) "Ошибка: значение " TEXT "\n"

struct E2eCase {
  const char* name;
  std::string_view input;
  const char* output;  // standard output; "{pause}" where the pause writes
  const char* error;   // standard error
  int status;
  const char* windows_output = nullptr;  // where Windows prints otherwise
};

using namespace std::string_view_literals;

// clang-format off
const E2eCase kCases[] = {
  // Standard output is a pipe: the prompts come before each read, the
  // result is still buffered when the pause writes its request.
  {"OnePerLine", "3\n4\n2\n", PROMPTS "{pause}" RESULT("-7", "24"), "", 0},
  {"OneLine", "3 4 2", PROMPTS "{pause}" RESULT("-7", "24"), "", 0},
  {"CrLfLineEnds", "3\r\n4\r\n2\r\n", PROMPTS "{pause}" RESULT("-7", "24"), "", 0},
  {"NegativePower", "3\n4\n-1\n", PROMPTS "{pause}" RESULT("0.12", "-0.16"), "", 0},
  {"TwoPointsSplitIntoXAndY", "1.2.3\n2\n", PROMPTS "{pause}" RESULT("1.35", "0.72"), "", 0},
  {"ExponentMarkWithoutDigits", "2e\n0\n3\n", PROMPTS "{pause}" RESULT("8", "0"), "", 0},
  {"FractionalPowerTruncated", "3\n4\n2.5 junk\n", PROMPTS "{pause}" RESULT("-7", "24"), "", 0},
  // The residue's digits are the system's cos (x87 there).
  {"ResidueIsNotCleaned", "1\n1\n2\n", PROMPTS "{pause}" RESULT("1.22465e-16", "2"), "", 0,
   PROMPTS "{pause}" RESULT("1.22461e-16", "2")},
  {"ZeroPowerNegativeZero", "3\n-4\n0\n", PROMPTS "{pause}" RESULT("1", "-0"), "", 0},
  // The formatter on Windows gives a NaN no sign.
  {"ZeroToNegativePower", "0 0 -1", PROMPTS "{pause}" RESULT("inf", "-nan"), "", 0,
   PROMPTS "{pause}" RESULT("inf", "nan")},
  {"PowerOverflows", "2 0 1024", PROMPTS "{pause}" RESULT("inf", "-nan"), "", 0,
   PROMPTS "{pause}" RESULT("inf", "nan")},
  // Every quantity is rounded to a double: 1/2^1024 is 1/inf, not a subnormal.
  {"PowerUnderflowsToZero", "2 0 -1024", PROMPTS "{pause}" RESULT("0", "-0"), "", 0},
  {"MostNegativePower", "1.5 0 -2147483648", PROMPTS "{pause}" RESULT("0", "-0"), "", 0},
  {"ExponentFormats", "1234567 0.00001 1", PROMPTS "{pause}" RESULT("1.23457e+06", "1e-05"), "", 0},
  // A scaled modulus: no false underflow or overflow.
  {"TinyModulusInverted", "1e-170\n0\n-1\n", PROMPTS "{pause}" RESULT("1e+170", "-0"), "", 0},
  {"TinyModulus", "1e-170\n0\n1\n", PROMPTS "{pause}" RESULT("1e-170", "0"), "", 0},
  {"HugeModulus", "1e200\n0\n1\n", PROMPTS "{pause}" RESULT("1e+200", "0"), "", 0},
  // A failed read stops the dialogue, says why, still pauses, exits 1.
  {"DecimalComma", "1,5\n2\n3\n", PX PY "{pause}",
   ERROR("y не является числом (дробная часть отделяется точкой, например 1.5)."), 1},
  {"DecimalCommaForN", "1 2 ,5\n", PROMPTS "{pause}",
   ERROR("n не является числом (степень должна быть целым числом, например 2)."), 1},
  {"Letter", "abc\n", PX "{pause}", ERROR("x не является числом."), 1},
  {"HexadecimalX", "0x1A\n", PX PY "{pause}", ERROR("y не является числом."), 1},
  {"Infinity", "inf 0 1", PX "{pause}", ERROR("x не является числом."), 1},
  {"LoneSignForN", "1 1 -\n", PROMPTS "{pause}", ERROR("n не является числом."), 1},
  {"RealOutOfRange", "1 1e400 1", PX PY "{pause}",
   ERROR("y вне диапазона чисел двойной точности."), 1},
  {"PowerOutOfRange", "1 2 3000000000", PROMPTS "{pause}",
   ERROR("n вне диапазона от -2147483648 до 2147483647."), 1},
  {"NoInput", "", PX "{pause}", ERROR("x не введено: ввод закончился."), 1},
  // What Windows editors write: a byte-order mark, and UTF-16LE.
  {"Utf8Mark", "\xEF\xBB\xBF" "3 4 2\r\n", PROMPTS "{pause}" RESULT("-7", "24"), "", 0},
  {"Utf16LittleEndian", "\xFF\xFE" "3\0 \0" "4\0 \0" "2\0\r\0\n\0"sv,
   PROMPTS "{pause}" RESULT("-7", "24"), "", 0},
  {"Utf16BigEndian", "\xFE\xFF" "\0" "3\0 \0" "4\0 \0" "2"sv,
   PROMPTS "{pause}" RESULT("-7", "24"), "", 0},
  {"Utf16DecimalComma", "\xFF\xFE" "1\0,\0" "5\0"sv, PX PY "{pause}",
   ERROR("y не является числом (дробная часть отделяется точкой, например 1.5)."), 1},
  {"InputEndsBeforeN", "3\n4\n", PROMPTS "{pause}", ERROR("n не введено: ввод закончился."), 1},
  // A 0x1A byte is no end of input: U+041A is 1A 04 in UTF-16LE.
  {"Utf16LetterOf1A", "\xFF\xFE" "\x1A\x04"sv, PX "{pause}", ERROR("x не является числом."), 1},
  {"Byte1ABeforeN", "3 4\x1A" "2", PROMPTS "{pause}", ERROR("n не является числом."), 1},
};
// clang-format on

// ------------------------------------------------------------------ helpers

std::string to_cp866(const std::string& utf8) {
  iconv_t converter = iconv_open("CP866", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    throw std::runtime_error("iconv has no CP866");
  }
  std::string in = utf8;
  std::string out(in.size(), '\0');
  char* in_next = in.data();
  char* out_next = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(converter, &in_next, &in_left, &out_next, &out_left);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("not convertible to CP866: " + utf8);
  }
  out.resize(out.size() - out_left);
  return out;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct RunResult {
  std::string output;
  std::string error;
  int status = -1;       // exit status, or 128 + signal
  long max_rss_kib = 0;  // peak resident memory of the program and its children
};

// Writes what the program reads, in a process of its own; false when a
// write failed. `event` becomes readable (a byte, then its end) once the
// test has seen what it waits for: the program's standard error, or the
// reader of standard output leave.
using Feed = std::function<bool(int fd, int event)>;

// Waits until `event` says so.
void wait_for(int event) {
  char byte = 0;
  while (read(event, &byte, 1) < 0 && errno == EINTR) {
  }
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t written = write(fd, data.data() + done, data.size() - done);
    if (written <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

Feed text_feed(std::string_view input) {
  return [input = std::string(input)](int fd, int /*event*/) { return write_all(fd, input); };
}

// Where the child's standard output goes. reader_leaves: a pipe whose
// reader takes the three prompts and then closes its end, as
// `complex-power | head -c 92` does. disk_fills: a file on a disk of one
// page that the first prompt fills but for 10 bytes, so that the second
// is cut short and the next write fails (a tmpfs in a mount namespace of
// the child's own, which takes root). hung_up_terminal: a terminal whose
// other side has closed, where a write fails with EIO.
enum class Output : std::uint8_t {
  pipe,
  full_device,
  closed,
  reader_leaves,
  disk_fills,
  hung_up_terminal
};

// The status of a child that could not make its small disk or its terminal.
constexpr int kNoSmallDisk = 125;

// Makes the disk of Output::disk_fills on `folder` and opens its file, in
// the child; -1 where that cannot be done.
int open_on_a_small_disk(const std::string& folder) {
  constexpr std::size_t kDisk = 4096;
  constexpr std::size_t kFirstPrompt = 44;  // bytes of code page 866
  constexpr std::size_t kRoomAfterTheFirstPrompt = 10;
  const std::string file = folder + "/output";
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", folder.c_str(), "tmpfs", 0, "size=4k") != 0) {
    return -1;
  }
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const std::string filled(kDisk - kFirstPrompt - kRoomAfterTheFirstPrompt, '.');
  if (fd < 0 || write(fd, filled.data(), filled.size()) != static_cast<ssize_t>(filled.size())) {
    return -1;
  }
  return fd;
}

// A terminal's side whose other side has closed, in the child; -1 where
// none can be made.
int open_a_hung_up_terminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    return -1;
  }
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  close(master);
  return terminal;
}

std::size_t prompt_bytes();

// Runs `argv` in `folder` with `env_path` as PATH, feeding it `input`.
// `input`, where it is given, is standard input instead of what `feed`
// writes.
RunResult run(const std::vector<std::string>& argv, const Feed& feed, const std::string& folder,
              const std::string& env_path, Output output = Output::pipe, int input = -1) {
  std::array<int, 2> to_child{};
  std::array<int, 2> from_child{};
  std::array<int, 2> errors_from_child{};
  std::array<int, 2> event{};
  if (pipe(to_child.data()) != 0 || pipe(from_child.data()) != 0 ||
      pipe(errors_from_child.data()) != 0 || pipe(event.data()) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(input >= 0 ? input : to_child[0], STDIN_FILENO);
    dup2(from_child[1], STDOUT_FILENO);
    dup2(errors_from_child[1], STDERR_FILENO);
    // Only the standard streams, whatever the test runner left open.
    close_range(STDERR_FILENO + 1, ~0U, 0);
    if (output == Output::full_device) {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, STDOUT_FILENO);
      close(full);
    } else if (output == Output::closed) {
      close(STDOUT_FILENO);
    } else if (output == Output::reader_leaves) {
      // As after the shell's trap '' PIPE; by default SIGPIPE ends the
      // program, as usual.
      signal(SIGPIPE, SIG_IGN);
    } else if (output == Output::disk_fills || output == Output::hung_up_terminal) {
      const int fd = output == Output::disk_fills ? open_on_a_small_disk(folder + "/disk")
                                                  : open_a_hung_up_terminal();
      if (fd < 0) {
        _exit(kNoSmallDisk);
      }
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    if (chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    setenv("PATH", env_path.c_str(), 1);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  close(errors_from_child[1]);
  signal(SIGPIPE, SIG_IGN);
  const pid_t feeder = fork();
  if (feeder == 0) {
    close(from_child[0]);
    close(errors_from_child[0]);
    close(event[1]);
    _exit(feed(to_child[1], event[0]) ? 0 : 1);
  }
  close(to_child[1]);
  close(event[0]);
  const auto signal_event = [&event] {
    if (event[1] >= 0) {
      write_all(event[1], "!");
      close(event[1]);
      event[1] = -1;
    }
  };

  RunResult result;
  std::array<pollfd, 2> fds{{{from_child[0], POLLIN, 0}, {errors_from_child[0], POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.output, &result.error};
  int open_streams = 2;
  while (open_streams > 0) {
    const int ready = poll(fds.data(), fds.size(), 60'000);
    if (ready <= 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "no end of output within a minute";
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      std::array<char, 4096> chunk{};
      std::size_t wanted = chunk.size();
      const bool reader_leaves = output == Output::reader_leaves && i == 0;
      if (reader_leaves) {
        wanted = prompt_bytes() - result.output.size();
      }
      const ssize_t got = read(fds[i].fd, chunk.data(), wanted);
      if (got > 0) {
        sinks[i]->append(chunk.data(), static_cast<std::size_t>(got));
        if (i == 1) {
          signal_event();
        }
      }
      if (got <= 0 || (reader_leaves && result.output.size() == prompt_bytes())) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
        if (reader_leaves) {
          signal_event();
        }
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) {
      close(fd.fd);
    }
  }
  signal_event();
  int wait_status = 0;
  rusage usage{};
  wait4(pid, &wait_status, 0, &usage);
  int feeder_status = 0;
  waitpid(feeder, &feeder_status, 0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  // A child that could not set up its output ends before it reads.
  if (result.status != kNoSmallDisk) {
    EXPECT_TRUE(WIFEXITED(feeder_status) && WEXITSTATUS(feeder_status) == 0) << "input not written";
  }
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

RunResult run(const std::vector<std::string>& argv, std::string_view input,
              const std::string& folder, const std::string& env_path,
              Output output = Output::pipe) {
  return run(argv, text_feed(input), folder, env_path, output);
}

// A scratch folder, with a "pause" of its own on PATH that the calculator
// must not take for its own helper, and a folder for a small disk.
class Scratch {
 public:
  Scratch() {
    std::string pattern = testing::TempDir() + "complex-power-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp");
    }
    folder_ = pattern;
    const std::string decoy = folder_ + "/pause";
    std::ofstream(decoy) << "#!/bin/sh\necho 'the wrong pause'\n";
    chmod(decoy.c_str(), 0755);
    mkdir((folder_ + "/disk").c_str(), 0755);
  }
  ~Scratch() {
    std::remove((folder_ + "/pause").c_str());
    rmdir((folder_ + "/disk").c_str());
    rmdir(folder_.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  [[nodiscard]] const std::string& folder() const { return folder_; }
  [[nodiscard]] std::string path() const { return folder_ + ":/usr/local/bin:/usr/bin:/bin"; }

 private:
  std::string folder_;
};

// What our pause helper writes when its input has ended.
std::string pause_output_of_helper() {
  return to_cp866("Для продолжения нажмите любую клавишу . . . \n");
}

// What the platform's pause writes when its input has ended.
std::string pause_output(const Scratch& scratch) {
  if (!options.windows) {
    return pause_output_of_helper();
  }
  static const std::string windows_pause =
      run({options.command.front(), "cmd", "/c", "pause"}, "", scratch.folder(), scratch.path())
          .output;
  return windows_pause;
}

std::string platform_form(const std::string& utf8_text) {
  std::string bytes = to_cp866(utf8_text);
  return options.windows ? replace_all(bytes, "\n", "\r\n") : bytes;
}

std::size_t prompt_bytes() { return to_cp866(PROMPTS).size(); }

// ------------------------------------------------------------------- tests

class EndToEnd : public testing::TestWithParam<E2eCase> {};

TEST_P(EndToEnd, WritesTheExpectedBytes) {
  const E2eCase& c = GetParam();
  const Scratch scratch;
  const RunResult result = run(options.command, c.input, scratch.folder(), scratch.path());

  const char* output = options.windows && c.windows_output != nullptr ? c.windows_output : c.output;
  EXPECT_EQ(result.output, replace_all(platform_form(output), "{pause}", pause_output(scratch)));
  EXPECT_EQ(result.error, platform_form(c.error));
  EXPECT_EQ(result.status, c.status);
  // Only a profiling build writes a profile into the user's folder.
  EXPECT_NE(access((scratch.folder() + "/gmon.out").c_str(), F_OK), 0) << "gmon.out written";
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEnd, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<E2eCase>& info) {
                           return std::string(info.param.name);
                         });

// Where the result cannot go. The reason is the system's own, in its words:
// on Windows the message of the error code that the failing call left,
// here as Wine words it.
struct UnwritableCase {
  const char* name;
  Output output;
  const char* reason;
  const char* windows_reason;
};

const UnwritableCase kUnwritableCases[] = {
    {"DevFull", Output::full_device, "No space left on device", "Disk full"},
    {"Closed", Output::closed, "Bad file descriptor", "Invalid handle"},
    {"ReaderLeavesAfterThePrompts", Output::reader_leaves, "Broken pipe", "Pipe not connected"},
    // Where the run time would leave errno as it was after a write that
    // the system cut short.
    {"DiskFillsAfterTheFirstPrompt", Output::disk_fills, "No space left on device", "Disk full"},
    {"TerminalHungUp", Output::hung_up_terminal, "Input/output error", "Not ready"},
};

class EndToEndOutput : public testing::TestWithParam<UnwritableCase> {};

TEST_P(EndToEndOutput, AResultThatCannotBeWrittenIsAFailure) {
  const UnwritableCase& c = GetParam();
  const Scratch scratch;
  // For a reader that leaves after the prompts, n comes once it has gone.
  // The result is then lost wherever it is flushed: at the end, or on
  // Windows before the command interpreter starts.
  const Feed n_once_the_reader_has_left = [](int fd, int event) {
    bool written = write_all(fd, "3 4 ");
    wait_for(event);
    return written && write_all(fd, "2\n");
  };
  const Feed feed =
      c.output == Output::reader_leaves ? n_once_the_reader_has_left : text_feed("3 4 2\n");
  const RunResult result = run(options.command, feed, scratch.folder(), scratch.path(), c.output);
  if (result.status == kNoSmallDisk) {
    GTEST_SKIP() << (c.output == Output::disk_fills ? "no mount namespace for a small disk here "
                                                      "(it takes root where unshare -m is allowed)"
                                                    : "no terminal can be opened here");
  }
  const char* reason = options.windows ? c.windows_reason : c.reason;
  EXPECT_EQ(result.error, platform_form("Ошибка: не удалось вывести результат") + " (" + reason +
                              platform_form(").\n"));
  EXPECT_EQ(result.status, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndOutput, testing::ValuesIn(kUnwritableCases),
                         [](const testing::TestParamInfo<UnwritableCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(EndToEndReadFailure, KeepsItsOwnStatusWhereTheOutputFailsToo) {
  const Scratch scratch;
  const RunResult result =
      run(options.command, "x", scratch.folder(), scratch.path(), Output::full_device);
  EXPECT_EQ(result.error, platform_form(ERROR("x не является числом.")));
  EXPECT_EQ(result.status, 1);
}

TEST(EndToEndInput, AReadErrorInTheMiddleOfANumberIsNoNumber) {
  if (options.windows) {
    GTEST_SKIP() << "Wine's read of a non-blocking pipe waits for its data";
  }
  // The user's n is 25: "3 4 2" stands in a pipe that a read finds empty
  // rather than waits on, and the "5" comes once the program has said why
  // it could read no n.
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  ASSERT_TRUE(write_all(ends[1], "3 4 2"));
  const Feed second_part = [written_end = ends[1]](int /*fd*/, int event) {
    wait_for(event);
    return write_all(written_end, "5\n");
  };
  const Scratch scratch;
  const RunResult result =
      run(options.command, second_part, scratch.folder(), scratch.path(), Output::pipe, ends[0]);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(result.output, to_cp866(PROMPTS) + pause_output(scratch));
  EXPECT_EQ(
      result.error,
      to_cp866(ERROR("n не прочитано: ошибка чтения ввода (Resource temporarily unavailable).")));
  EXPECT_EQ(result.status, 1);
}

// A file that reads "3 4 2" and then fails with EIO, as a failing disk
// does: this process's own memory, read through /proc/self/mem from the
// end of a page up to the next one, which is not mapped. The descriptor
// reads from this process's memory in whichever process reads it.
class FailingFile {
 public:
  FailingFile() {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* area =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) {
      throw std::runtime_error("mmap");
    }
    area_ = static_cast<char*>(area);
    size_ = page;
    munmap(area_ + page, page);
    constexpr std::string_view kText = "3 4 2";
    std::memcpy(area_ + page - kText.size(), kText.data(), kText.size());
    fd_ = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 || lseek(fd_, reinterpret_cast<off_t>(area_ + page - kText.size()), SEEK_SET) < 0) {
      throw std::runtime_error("/proc/self/mem");
    }
  }
  ~FailingFile() {
    close(fd_);
    munmap(area_, size_);
  }
  FailingFile(const FailingFile&) = delete;
  FailingFile& operator=(const FailingFile&) = delete;

  [[nodiscard]] int fd() const { return fd_; }

 private:
  char* area_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
};

TEST(EndToEndInput, AFileThatFailsAfterItsFirstBytes) {
  const Scratch scratch;
  const FailingFile file;
  const RunResult result = run(options.command, text_feed(""), scratch.folder(), scratch.path(),
                               Output::pipe, file.fd());
  EXPECT_EQ(result.output, platform_form(PROMPTS) + pause_output(scratch));
  // Wine words the system's EIO as a device that is not ready.
  const std::string reason = options.windows ? "Not ready" : "Input/output error";
  EXPECT_EQ(result.error, platform_form("Ошибка: значение n не прочитано: ошибка чтения ввода (" +
                                        reason + ").\n"));
  EXPECT_EQ(result.status, 1);
}

// How a script starts the program: the shell's text before it (limits,
// variables) and its redirections.
struct ShellCase {
  const char* name;
  const char* before;
  const char* redirections;
  const char* input;
  const char* output;  // "{pause}" where the pause writes
  const char* error;
  int status;
  // Under Wine, the error; nullptr where Wine's own descriptors stand
  // between the shell and the program, and the case is not tried.
  const char* windows_error = nullptr;
};

// clang-format off
const ShellCase kShellCases[] = {
  // A closed input is no end of input, nor a lifeline: no wait at the pause.
  // Wine gives the program a handle of its own there, which the system
  // cannot read.
  {"InputClosed", "", "<&-", "", PX "{pause}",
   ERROR("x не прочитано: ошибка чтения ввода (Bad file descriptor)."), 1,
   ERROR("x не прочитано: ошибка чтения ввода (Invalid function).")},
  {"InputIsAFolder", "", "</", "", PX "{pause}",
   ERROR("x не прочитано: ошибка чтения ввода (Is a directory)."), 1,
   ERROR("x не прочитано: ошибка чтения ввода (Invalid function).")},
  // No descriptor left for the lifeline: none is named, not even an
  // inherited one, which would make the helper watch its own input.
  {"NoRoomForALifeline", "export COMPLEX_POWER_LIFELINE=0; ulimit -n 4;", "", "3 4 2",
   PROMPTS "{pause}" RESULT("-7", "24"), "", 0},
  // The lifeline takes the last two descriptors: no room is left to check
  // the output's close, which is no failure to write.
  {"NoRoomForTheCloseCheck", "ulimit -n 5;", "", "3 4 2", PROMPTS "{pause}" RESULT("-7", "24"), "",
   0},
};
// clang-format on

class FromAShell : public testing::TestWithParam<ShellCase> {};

TEST_P(FromAShell, WritesTheExpectedBytes) {
  const ShellCase& c = GetParam();
  if (options.windows && c.windows_error == nullptr) {
    GTEST_SKIP() << "Wine's own descriptors stand between the shell and the program";
  }
  if (kSanitized && std::string_view(c.before).find("ulimit -n") != std::string_view::npos) {
    GTEST_SKIP() << "the sanitizers' run time needs descriptors of its own";
  }
  const Scratch scratch;
  std::vector<std::string> argv = {"sh", "-c",
                                   std::string(c.before) + " exec \"$@\" " + c.redirections, "sh"};
  argv.insert(argv.end(), options.command.begin(), options.command.end());
  const RunResult result = run(argv, c.input, scratch.folder(), scratch.path());
  EXPECT_EQ(result.output, replace_all(platform_form(c.output), "{pause}", pause_output(scratch)));
  EXPECT_EQ(result.error, platform_form(options.windows ? c.windows_error : c.error));
  EXPECT_EQ(result.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Table, FromAShell, testing::ValuesIn(kShellCases),
                         [](const testing::TestParamInfo<ShellCase>& info) {
                           return std::string(info.param.name);
                         });

// Where the helper cannot be found, no other "pause" runs: PATH finds none,
// and one line says so (the shell that finds none was started).
void expect_no_foreign_pause(const RunResult& result, bool own_pause_found) {
  EXPECT_EQ(result.output.find("the wrong pause"), std::string::npos) << result.output;
  EXPECT_EQ(result.status, 0);
  const std::string message =
      to_cp866("Ошибка: программа pause калькулятора не найдена, паузы не будет.\n");
  if (own_pause_found) {
    EXPECT_EQ(result.output,
              to_cp866(PROMPTS) + pause_output_of_helper() + to_cp866(RESULT("-7", "24")));
    EXPECT_EQ(result.error, "");
  } else {
    EXPECT_EQ(result.output, to_cp866(PROMPTS RESULT("-7", "24")));
    EXPECT_EQ(result.error.substr(0, message.size()), message) << result.error;
    EXPECT_EQ(result.error.find(to_cp866("не удалось запустить паузу")), std::string::npos)
        << result.error;
  }
}

TEST(Pause, NeverAForeignOne) {
  if (options.windows) {
    GTEST_SKIP() << "the command interpreter's own pause";
  }
  const Scratch scratch;
  // As run: the helper is found beside the program, also where its folder
  // cannot stand on PATH by its name.
  expect_no_foreign_pause(run(options.command, "3 4 2", scratch.folder(), scratch.path()), true);

  // Where /proc is hidden, the program's folder cannot be read: no helper
  // is found, not even one where the install was configured to put it.
  if (geteuid() != 0) {
    GTEST_SKIP() << "hiding /proc takes root";
  }
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers' run time needs /proc";
  }
  std::vector<std::string> hidden = {
      "unshare", "-m", "sh", "-c", "mount -t tmpfs none /proc && exec \"$@\"", "sh"};
  hidden.insert(hidden.end(), options.command.begin(), options.command.end());
  const RunResult result = run(hidden, "3 4 2", scratch.folder(), scratch.path());
  // The reasons are the tools' first lines.
  const std::string said = result.error.substr(0, result.error.find('\n'));
  if (said.starts_with("unshare:") || said.starts_with("mount:")) {
    GTEST_SKIP() << "no mount namespace here: " << said;
  }
  // The system's loader reads $ORIGIN from /proc too.
  if (result.status == 127 &&
      result.error.find("error while loading shared libraries") != std::string::npos) {
    GTEST_SKIP() << "a program that finds its shared library by $ORIGIN needs /proc: " << said;
  }
  expect_no_foreign_pause(result, false);
}

// A number of a few hundred million digits takes no more memory than a
// short one: the reader keeps a bounded part of it.
TEST(Memory, ANumberOfAnyLengthIsReadInBoundedMemory) {
  constexpr std::size_t kDigits = 300'000'000;
  constexpr long kLimitKib = 16L * 1024;
  const Scratch scratch;
  const Feed digits = [](int fd, int /*event*/) {
    const std::string ones(std::size_t{1} << 20U, '1');
    bool written = write_all(fd, "0.");
    for (std::size_t done = 0; written && done < kDigits; done += ones.size()) {
      written = write_all(fd, ones);
    }
    return written && write_all(fd, " 0 1\n");
  };
  const RunResult result = run(options.command, digits, scratch.folder(), scratch.path());
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_NE(result.output.find(platform_form(RESULT("0.111111", "0"))), std::string::npos);
  EXPECT_LT(result.max_rss_kib, kLimitKib);
  std::printf("peak resident memory: %ld KiB\n", result.max_rss_kib);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--windows") == 0) {
      options.windows = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  for (++i; i < argc; ++i) {
    options.command.emplace_back(argv[i]);
  }
  if (options.command.empty()) {
    std::fprintf(stderr, "usage: %s [--windows] [gtest options] -- COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
