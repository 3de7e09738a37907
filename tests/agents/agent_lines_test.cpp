// An agent's output split into lines: whole lines, lines across reads, long lines in parts and
// what is left at the end.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agents/agent_process.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::agents {
namespace {

constexpr const char* kRead = "<read>";

// `input` written to a pipe by another thread, read back through `read_agent_lines`; with
// `mark_reads`, each read announced comes as `kRead` among the lines.
std::vector<std::string> split_through_pipe(const std::string& input, std::size_t buffer, std::size_t cap,
                                            bool mark_reads = false) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {"pipe failed"};
  platform::UniqueFd read_end(fds[0]);
  std::thread writer([&input, write_end = platform::UniqueFd(fds[1])] {
    // Small writes of varying size, so reads end anywhere in a line.
    std::size_t done = 0;
    for (std::size_t step = 1; done < input.size(); step = step % 97 + 1) {
      auto take = std::min(step, input.size() - done);
      if (::write(write_end.get(), input.data() + done, take) != static_cast<ssize_t>(take)) return;
      done += take;
    }
  });
  std::vector<std::string> lines;
  std::function<void()> on_read;
  if (mark_reads) on_read = [&lines] { lines.emplace_back(kRead); };
  read_agent_lines(
      read_end.get(), buffer, cap, nullptr, [&lines](std::string_view line) { lines.emplace_back(line); }, on_read);
  writer.join();
  return lines;
}

TEST(AgentLines, SplitTable) {
  struct Case {
    const char* name;
    std::string input;
    std::size_t buffer;
    std::size_t cap;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"whole lines", "a\nbc\n", 64, 100, {"a\n", "bc\n"}},
      {"nothing", "", 64, 100, {}},
      {"empty lines stay", "\n\nx\n", 64, 100, {"\n", "\n", "x\n"}},
      {"the unfinished end comes last", "a\nbc", 64, 100, {"a\n", "bc"}},
      {"lines across reads", "hello\nworld\n!", 4, 100, {"hello\n", "world\n", "!"}},
      {"one byte a read", "ab\nc\n", 1, 100, {"ab\n", "c\n"}},
      {"a long line in parts of the cap", "abcdefg\nh\n", 64, 3, {"abc", "def", "g\n", "h\n"}},
      {"parts across reads", "abcdefg\nh\n", 2, 3, {"abc", "def", "g\n", "h\n"}},
      {"a line of exactly the cap", "abc\nd\n", 64, 3, {"abc", "\n", "d\n"}},
      {"an unfinished part at the cap", "abcdef", 4, 3, {"abc", "def"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_through_pipe(c.input, c.buffer, c.cap), c.lines) << c.name;
}

TEST(AgentLines, EachReadIsAnnouncedBeforeItsLines) {
  // A buffer of one byte makes every read one byte, so where the reads fall is known.
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> seen;
  };
  const std::vector<Case> cases = {
      {"nothing read, nothing announced", "", {}},
      {"a line ends with the read of its line feed", "ab\nc\n", {kRead, kRead, kRead, "ab\n", kRead, kRead, "c\n"}},
      {"the unfinished end after the last read", "\nx", {kRead, "\n", kRead, "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_through_pipe(c.input, 1, 100, true), c.seen) << c.name;
}

TEST(AgentLines, ManyLinesOfEveryLengthComeWholeAndInOrder) {
  // Lengths from 0 to 300 against a buffer of 1,000 and a cap of 128: lines end anywhere in a read,
  // span several reads and pass the cap.
  std::string input;
  std::vector<std::string> expected;
  constexpr std::size_t kCap = 128;
  for (int i = 0; i < 5000; ++i) {
    std::string line(static_cast<std::size_t>(i * 37 % 301), static_cast<char>('a' + i % 26));
    line += '\n';
    input += line;
    for (std::size_t at = 0; at < line.size(); at += kCap) expected.push_back(line.substr(at, kCap));
  }
  EXPECT_EQ(split_through_pipe(input, 1000, kCap), expected);
}

}  // namespace
}  // namespace zuvo::agents
