#include "screen.hpp"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.hpp"
#include "cookie_stream.hpp"
#include "dialogue.hpp"
#include "output_check.hpp"
#include "texts.hpp"

namespace {

using cpower::MemoryOutput;
using cpower::Screen;
using cpower::ScreenLine;
using namespace cpower::texts;

// Standard output as a test sees it: what it has been given, and what of
// that has been flushed.
class RecordedOutput final : public cpower::Output {
 public:
  [[nodiscard]] const std::string& flushed() const { return flushed_; }

 private:
  void do_write(std::string_view cp866) override { written_.append(cp866); }
  void do_flush() override { flushed_ = written_; }

  std::string written_;
  std::string flushed_;
};

TEST(Dialogue, FlushesEachPromptBeforeItsRead) {
  // The input comes a line a read, as a terminal gives it; each read finds
  // what standard output had flushed by then.
  RecordedOutput out;
  MemoryOutput err;
  Screen screen(out, err);
  std::vector<std::string> seen_by_reads;
  std::FILE* lines = cpower::test_streams::reading_stream(
      [&seen_by_reads, &out, lines = std::vector<std::string>{"3\n", "4\n", "2\n"}](
          char* buffer, std::size_t size) -> ssize_t {
        const std::size_t index = seen_by_reads.size();
        seen_by_reads.push_back(out.flushed());
        if (index >= lines.size()) {
          return 0;
        }
        const std::size_t count = std::min(size, lines[index].size());
        std::copy_n(lines[index].data(), count, buffer);
        return static_cast<ssize_t>(count);
      });
  {
    cpower::ByteSource input(lines);
    ASSERT_EQ(cpower::run_dialogue(input, screen), 0);
  }
  std::fclose(lines);
  const std::string x(prompt_x.view());
  const std::string y = x + std::string(prompt_y.view());
  const std::string n = y + std::string(prompt_n.view());
  ASSERT_GE(seen_by_reads.size(), 3U);
  EXPECT_EQ(seen_by_reads[0], x);
  EXPECT_EQ(seen_by_reads[1], y);
  EXPECT_EQ(seen_by_reads[2], n);
}

TEST(Output, WritesNothingMoreOnceAWriteFailedAndTheCheckKeepsItsReason) {
  // The first flush fails (a pipe left non-blocking that is full); the
  // system would take everything after that.
  std::string taken;
  int writes = 0;
  std::FILE* file = cpower::test_streams::writing_stream(
      [&taken, &writes](const char* data, std::size_t size) -> ssize_t {
        if (writes++ == 0) {
          errno = EAGAIN;
          return -1;
        }
        taken.append(data, size);
        return static_cast<ssize_t>(size);
      });
  cpower::OutputCheck check(file);
  cpower::StreamOutput out(file, &check);
  MemoryOutput err;
  Screen screen(out, err);
  screen.prompt("x = ");
  screen.prompt("y = ");
  screen.result_line("X ", 1.5);
  const std::optional<cpower::SystemError> error = check.finish(screen);
  std::fclose(file);
  EXPECT_EQ(error, std::optional(cpower::SystemError{EAGAIN}));
  EXPECT_EQ(taken, "");
}

TEST(Screen, StartsAnErrorLineOfItsOwnOnAScreen) {
  // A screen output that keeps what it shows.
  class ShownOutput final : public cpower::ScreenOutput {
   public:
    explicit ShownOutput(ScreenLine& line) : ScreenOutput(line, nullptr) {}
    std::string shown;

   private:
    std::size_t show(std::string_view cp866) override {
      shown.append(cp866);
      return cp866.size();
    }
    void do_flush() override {}
  };
  const struct {
    const char* what;
    const char* before;  // what standard output showed before the error
    bool echoes;
    bool typed_a_line;
    const char* error;  // what standard error shows
  } cases[] = {
      {"after a prompt", "y = ", false, false, "\nE\n"},
      {"after a prompt that a typed line ended", "y = ", true, true, "E\n"},
      {"after a prompt, the input ended untyped", "y = ", true, false, "\nE\n"},
      {"after a whole line", "heading\n", false, false, "E\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenLine line{false, c.echoes};
    ShownOutput out(line);
    ShownOutput err(line);
    Screen screen(out, err);
    screen.prompt(c.before);
    screen.error_line({"E", "\n"}, c.typed_a_line);
    EXPECT_EQ(err.shown, c.error);
    EXPECT_FALSE(line.mid_line);
  }
  // A file or a pipe gets the line as it is.
  MemoryOutput out;
  MemoryOutput err;
  Screen screen(out, err);
  screen.prompt("y = ");
  screen.error_line({"E", "\n"});
  EXPECT_EQ(err.text(), "E\n");
}

}  // namespace
