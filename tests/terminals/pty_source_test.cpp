// The forwarder's reads from a real pty: what the program writes comes out as whole UTF-8 chunks,
// deadlines shorter than a millisecond are kept, and the end of the program ends the output once
// the pty has gone quiet, even while something still holds it open.
#include "terminals/pty_source.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>

#include "platform/pty.hpp"
#include "terminals/output_pipeline.hpp"

namespace zuvo::terminals {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

static_assert(ChunkSource<PtySource>);

class PtySourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = platform::open_pty(24, 80);
    ASSERT_TRUE(opened);
    pty_ = std::move(*opened);
  }
  // What the program writes to its terminal.
  void program_writes(std::string_view text) {
    ASSERT_EQ(::write(pty_.slave.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  ChunkStatus receive_within(PtySource& source, std::string& out, milliseconds wait = milliseconds(2000)) {
    return source.receive(out, source.now() + wait);
  }

  platform::PtyPair pty_;
  StopSignal stop_;
};

TEST_F(PtySourceTest, ChunksAreWholeCharacters) {
  PtySource source(pty_.master.get(), stop_.fd());
  std::string chunk;
  program_writes("ab\xE2\x82");
  ASSERT_EQ(receive_within(source, chunk), ChunkStatus::Item);
  EXPECT_EQ(chunk, "ab");
  // The cut character alone is no chunk: it waits for its last byte.
  EXPECT_EQ(receive_within(source, chunk, milliseconds(20)), ChunkStatus::Timeout);
  program_writes("\xAC!");
  ASSERT_EQ(receive_within(source, chunk), ChunkStatus::Item);
  EXPECT_EQ(chunk, "\xE2\x82\xAC!");
}

TEST_F(PtySourceTest, KeepsDeadlinesShorterThanAMillisecond) {
  PtySource source(pty_.master.get(), stop_.fd());
  std::string chunk;
  for (auto wait : {microseconds(0), microseconds(300), microseconds(2500)}) {
    const auto deadline = source.now() + wait;
    EXPECT_EQ(source.receive(chunk, deadline), ChunkStatus::Timeout);
    EXPECT_GE(source.now(), deadline) << wait.count();
  }
  // A deadline already past still takes what is waiting.
  program_writes("more");
  ::usleep(20'000);  // time for the pty layer to pass it on
  ASSERT_EQ(source.receive(chunk, source.now() - milliseconds(1)), ChunkStatus::Item);
  EXPECT_EQ(chunk, "more");
}

TEST_F(PtySourceTest, EndOfProgramDrainsThenEndsThoughThePtyStaysOpen) {
  PtySource source(pty_.master.get(), stop_.fd());
  std::string chunk;
  program_writes("last words\xE2");
  stop_.raise();
  ASSERT_EQ(source.receive(chunk, std::nullopt), ChunkStatus::Item);
  EXPECT_EQ(chunk, "last words");
  // The unfinished character is made valid once the pty has been quiet for a while.
  const auto before = source.now();
  ASSERT_EQ(source.receive(chunk, std::nullopt), ChunkStatus::Item);
  EXPECT_EQ(chunk, "\xEF\xBF\xBD");
  EXPECT_GE(source.now() - before, milliseconds(40));
  EXPECT_EQ(source.receive(chunk, std::nullopt), ChunkStatus::Closed);
  EXPECT_EQ(source.receive(chunk, std::nullopt), ChunkStatus::Closed);
}

TEST_F(PtySourceTest, ADeadlineBeforeThePauseIsATimeoutNotTheEnd) {
  PtySource source(pty_.master.get(), stop_.fd());
  std::string chunk;
  stop_.raise();
  EXPECT_EQ(source.receive(chunk, source.now() + milliseconds(5)), ChunkStatus::Timeout);
  program_writes("late");
  ASSERT_EQ(source.receive(chunk, std::nullopt), ChunkStatus::Item);
  EXPECT_EQ(chunk, "late");
  EXPECT_EQ(source.receive(chunk, std::nullopt), ChunkStatus::Closed);
}

TEST_F(PtySourceTest, ClosedTerminalEndsAfterWhatWasWritten) {
  PtySource source(pty_.master.get(), stop_.fd());
  std::string chunk;
  program_writes("bye");
  pty_.slave.reset();
  ASSERT_EQ(source.receive(chunk, std::nullopt), ChunkStatus::Item);
  EXPECT_EQ(chunk, "bye");
  EXPECT_EQ(source.receive(chunk, std::nullopt), ChunkStatus::Closed);
}

}  // namespace
}  // namespace zuvo::terminals
