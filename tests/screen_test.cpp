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

TEST(Output, WritesNothingMoreOnceAWriteFailedAndKeepsItsReason) {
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
  cpower::StreamOutput out(file);
  MemoryOutput err;
  Screen screen(out, err);
  screen.prompt("x = ");
  screen.prompt("y = ");
  screen.result_line("X ", 1.5);
  const std::optional<cpower::SystemError> error = cpower::check_output(out, file);
  std::fclose(file);
  EXPECT_EQ(error, std::optional(cpower::SystemError{EAGAIN}));
  EXPECT_EQ(taken, "");
}

TEST(Output, TheCheckHearsOfAFlushThatSomeoneElseMade) {
  // A flush of the stream fails, not one of the output's, and those after
  // it go well: only the error flag tells.
  std::FILE* file = cpower::test_streams::writing_stream(
      [writes = 0](const char* /*data*/, std::size_t size) mutable -> ssize_t {
        if (writes++ == 0) {
          errno = ENOSPC;
          return -1;
        }
        return static_cast<ssize_t>(size);
      });
  cpower::StreamOutput out(file);
  out.write("X 1.5\n");
  std::fflush(file);
  EXPECT_EQ(cpower::check_output(out, file), std::optional(cpower::SystemError{}));
  std::fclose(file);
}

// The system's side of a CrLfOutput: what it took, and a failure at a
// chosen write.
class SentOutput final : public cpower::CrLfOutput {
 public:
  explicit SentOutput(int failing_send = -1) : failing_send_(failing_send) {}
  std::vector<std::string> sent;  // each send's bytes, in turn

 private:
  std::optional<cpower::SystemError> send(std::string_view bytes) override {
    if (static_cast<int>(sent.size()) == failing_send_) {
      sent.emplace_back("(failed)");
      return cpower::SystemError{5};
    }
    sent.emplace_back(bytes);
    return std::nullopt;
  }

  int failing_send_;
};

TEST(CrLfOutput, SendsLineEndsAsCrLfABufferfulAtATime) {
  SentOutput out;
  out.write("a\nb");
  EXPECT_TRUE(out.sent.empty());
  out.flush();
  out.flush();  // nothing left to send
  // A line end is never split between two sends.
  out.write(std::string(4093, 'x') + "\n\n");
  out.flush();
  ASSERT_EQ(out.sent.size(), 3U);
  EXPECT_EQ(out.sent[0], "a\r\nb");
  EXPECT_EQ(out.sent[1], std::string(4093, 'x') + "\r\n");
  EXPECT_EQ(out.sent[2], "\r\n");
  EXPECT_EQ(out.failure(), std::nullopt);
}

TEST(CrLfOutput, WritesNothingMoreOnceASendFailed) {
  // Long writes after a failed one, whose bytes could fill the buffer many
  // times over: none of them is sent or kept.
  for (const int failing_send : {0, 1}) {
    SCOPED_TRACE(failing_send);
    SentOutput out(failing_send);
    for (int i = 0; i < 3; ++i) {
      out.write(std::string(10000, 'x'));
      out.write("\n");
    }
    out.flush();
    EXPECT_EQ(out.sent.size(), static_cast<std::size_t>(failing_send) + 1);
    EXPECT_EQ(out.sent.back(), "(failed)");
    EXPECT_EQ(out.failure(), std::optional(cpower::SystemError{5}));
  }
}

TEST(Screen, StartsAnErrorLineOfItsOwnOnAScreen) {
  // A screen output that keeps what it shows.
  class ShownOutput final : public cpower::ScreenOutput {
   public:
    explicit ShownOutput(ScreenLine& line) : ScreenOutput(line) {}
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
