// The calculator as a whole process, against floors measured in the same
// run, round by round in turn:
// - reading a number of many digits from a pipe (`cat FILE | complex-power`)
//   against the pipe alone (`cat FILE | cat`): the share of the pipe's
//   speed, the processor time of the reading end, and the calculator's
//   peak memory; for digits that are dropped (0.111...1) and for leading
//   zeros (000...01);
// - a whole run on a terminal in a UTF-8 locale, three answers and one key
//   at the pause, against a bare program that reads, computes, prints and
//   runs a bare pause (bare_program, bare_pause) on the same kind of
//   terminal.
// Medians of the rounds; a ratio of 1 is the floor's.
//
//   program_bench --program CALCULATOR --bare BARE_PROGRAM --bare-pause-dir DIR
//                 [--digits N] [--rounds K]
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string program;
  std::string bare;
  std::string bare_pause_dir;
  std::size_t digits = 100'000'000;
  int rounds = 9;
};

struct Timing {
  double seconds = 0;
  double cpu_seconds = 0;  // of the program that reads the pipe
  long max_rss_kib = 0;    // of the program that reads the pipe
};

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Runs `cat file | argv > /dev/null` and waits for both.
Timing piped(const std::string& file, const std::vector<std::string>& argv) {
  std::array<int, 2> pipe_ends{};
  if (pipe(pipe_ends.data()) != 0) {
    fail("pipe");
  }
  const auto start = Clock::now();
  const pid_t cat = fork();
  if (cat == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execl("/bin/cat", "cat", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const pid_t reader = fork();
  if (reader == 0) {
    dup2(pipe_ends[0], STDIN_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  int status = 0;
  rusage usage{};
  wait4(reader, &status, 0, &usage);
  waitpid(cat, nullptr, 0);
  const std::chrono::duration<double> elapsed = Clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed on the piped number");
  }
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + (static_cast<double>(time.tv_usec) * 1e-6);
  };
  return {elapsed.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

// Reads the terminal's master side until `wanted` has come (or, with an
// empty `wanted`, until the slave side has closed).
void read_until(int master, std::string_view wanted) {
  std::string screen;
  std::array<char, 4096> chunk{};
  while (wanted.empty() || screen.find(wanted) == std::string::npos) {
    const ssize_t got = read(master, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      if (!wanted.empty()) {
        throw std::runtime_error("the terminal closed before the pause's request");
      }
      return;
    }
    screen.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

// One whole run of `program` on a terminal of its own: the three answers
// typed ahead, one key once the pause's request is on screen.
double on_a_terminal(const std::string& program, const std::string& path) {
  constexpr std::string_view kRequest = "нажмите любую клавишу";
  const auto start = Clock::now();
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) {
    fail("forkpty");
  }
  if (child == 0) {
    const std::string path_setting = "PATH=" + path;
    std::array<char*, 5> env = {const_cast<char*>(path_setting.c_str()),
                                const_cast<char*>("LANG=C.UTF-8"), const_cast<char*>("TERM=dumb"),
                                nullptr};
    execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), env.data());
    _exit(127);
  }
  constexpr std::string_view kAnswers = "3 4 2\r";
  if (write(master, kAnswers.data(), kAnswers.size()) < 0) {
    fail("write");
  }
  read_until(master, kRequest);
  if (write(master, " ", 1) < 0) {
    fail("write");
  }
  read_until(master, "");
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  const std::chrono::duration<double> elapsed = Clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(program + " failed on the terminal");
  }
  return elapsed.count();
}

// `head`, `digits` copies of `fill`, then "1 0 1": a whole input.
std::string write_number(const std::string& head, char fill, std::size_t digits) {
  std::string file = (std::filesystem::temp_directory_path() /
                      ("complex-power-digits-" + std::to_string(getpid())))
                         .string();
  std::ofstream out(file, std::ios::binary);
  const std::string run(std::size_t{1} << 20U, fill);
  out << head;
  for (std::size_t done = 0; done < digits; done += run.size()) {
    out.write(run.data(), static_cast<std::streamsize>(std::min(run.size(), digits - done)));
  }
  out << "1 0 1\n";
  if (!out) {
    throw std::runtime_error("cannot write " + file);
  }
  return file;
}

// Reads the input of `file` through a pipe, the calculator and cat in
// turn, and prints what it measured.
void measure_pipe(const Options& options, const char* what, const std::string& file) {
  std::vector<double> program_times;
  std::vector<double> program_cpu;
  std::vector<double> pipe_times;
  std::vector<double> pipe_cpu;
  long max_rss_kib = 0;
  for (int round = 0; round < options.rounds; ++round) {
    const Timing program = piped(file, {options.program});
    program_times.push_back(program.seconds);
    program_cpu.push_back(program.cpu_seconds);
    max_rss_kib = std::max(max_rss_kib, program.max_rss_kib);
    const Timing pipe = piped(file, {"/bin/cat"});
    pipe_times.push_back(pipe.seconds);
    pipe_cpu.push_back(pipe.cpu_seconds);
  }
  std::filesystem::remove(file);
  const double megabytes = static_cast<double>(options.digits) / 1e6;
  const double program_time = median(program_times);
  const double pipe_time = median(pipe_times);
  std::printf("reading %zu %s from a pipe, median of %d rounds:\n", options.digits, what,
              options.rounds);
  std::printf("  complex-power  %8.1f MB/s, %6.1f ms of processor time, peak memory %ld KiB\n",
              megabytes / program_time, 1e3 * median(program_cpu), max_rss_kib);
  std::printf("  cat | cat      %8.1f MB/s, %6.1f ms of processor time at the reading end\n",
              megabytes / pipe_time, 1e3 * median(pipe_cpu));
  std::printf("  share of the pipe's speed: %.2f\n\n", pipe_time / program_time);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--program") {
      options.program = value;
    } else if (name == "--bare") {
      options.bare = value;
    } else if (name == "--bare-pause-dir") {
      options.bare_pause_dir = value;
    } else if (name == "--digits") {
      options.digits = std::strtoull(value, nullptr, 10);
    } else if (name == "--rounds") {
      options.rounds = std::max(1, std::atoi(value));
    } else {
      throw std::runtime_error("unknown option " + std::string(name));
    }
  }
  if (options.program.empty() || options.bare.empty() || options.bare_pause_dir.empty()) {
    throw std::runtime_error(
        "usage: program_bench --program CALCULATOR --bare BARE_PROGRAM --bare-pause-dir DIR "
        "[--digits N] [--rounds K]");
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parse(argc, argv);

  // Digits that are dropped after the first 800, and leading zeros.
  measure_pipe(options, "digits", write_number("0.", '1', options.digits));
  measure_pipe(options, "leading zeros", write_number("", '0', options.digits));

  std::vector<double> calculator_runs;
  std::vector<double> bare_runs;
  const std::string path = "/usr/bin:/bin";
  for (int round = 0; round < options.rounds; ++round) {
    // Each first in turn, so that neither always finds the caches warm.
    if (round % 2 == 0) {
      calculator_runs.push_back(on_a_terminal(options.program, path));
      bare_runs.push_back(on_a_terminal(options.bare, options.bare_pause_dir + ":" + path));
    } else {
      bare_runs.push_back(on_a_terminal(options.bare, options.bare_pause_dir + ":" + path));
      calculator_runs.push_back(on_a_terminal(options.program, path));
    }
  }
  std::printf("a whole run on a terminal (C.UTF-8), median of %d rounds:\n", options.rounds);
  std::printf("  complex-power  %7.2f ms\n", 1e3 * median(calculator_runs));
  std::printf("  bare program   %7.2f ms\n", 1e3 * median(bare_runs));
  std::printf("  ratio: %.3f\n", median(calculator_runs) / median(bare_runs));
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "program_bench: %s\n", error.what());
  return 1;
}
