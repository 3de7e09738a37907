#include "platform/write_all.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/unique_fd.hpp"

namespace zuvo::platform {
namespace {

// More than a pipe holds, so the writer sees the reader drain it in parts.
TEST(WriteAll, WritesAWholeBufferThroughAPipe) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(read_end.get(), buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(got));
  });
  auto wrote = write_all(write_end.get(), sent);
  write_end.reset();
  reader.join();
  EXPECT_TRUE(wrote.has_value());
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(write_all(read_end.get(), "").has_value());  // nothing to write is not a write
}

TEST(WriteAll, GivesTheErrorNumber) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  auto wrote = write_all(read_end.get(), "x");  // the read end of a pipe is not writable
  ASSERT_FALSE(wrote.has_value());
  EXPECT_EQ(wrote.error(), EBADF);
}

}  // namespace
}  // namespace zuvo::platform
