/*
 * Starts real children through spawn_piped and checks what they receive (streams, extra pipes,
 * environment, folder, session) and how they end. The usual path is to build a request around a
 * shell script, spawn it, read its output to the end and reap it. The order counts: a read to the
 * end returns only once the last holder of the write end has closed it, so a descriptor held by
 * another process would stall the test.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/proc.hpp"
#include "platform/spawn.hpp"

namespace zuvo::platform {
namespace {

// Blocks until end of file. A read interrupted by a signal is tried again; another error ends the
// loop and gives back the text so far, so a failure shows only in the caller's comparison.
std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return text;
  }
}

// The one variable given makes a leak from the test's own environment visible. With no PATH among
// them, sh falls back on its default search path to find the programs a script names.
PipedSpawnRequest shell(std::string script) {
  return PipedSpawnRequest{.program = "sh", .path = "/bin/sh", .args = {"-c", std::move(script)},
                           .env = {"ONLY=this"}};
}

TEST(SpawnPiped, StreamsEnvironmentFolderAndSessionAreTheChildsOwn) {
  auto request = shell("read line; echo \"out:$line:$ONLY:${HOME-unset}:$(pwd)\"; echo err >&2; ps -o sid= -p $$");
  request.cwd = "/tmp";
  auto child = spawn_piped(request);
  ASSERT_TRUE(child) << child.error();
  ASSERT_EQ(::write(child->stdin_fd.get(), "hello\n", 6), 6);
  child->stdin_fd.reset();
  // Reading one stream to its end before the other works because the script writes only a few
  // bytes to stderr. A child that filled that pipe first would block, and this read with it.
  std::string out = read_all(child->stdout_fd.get());
  EXPECT_EQ(read_all(child->stderr_fd.get()), "err\n");
  EXPECT_EQ(reap_child(child->pid), 0u);
  // The environment is exactly the one given, and the child leads its own session.
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "out:hello:this:unset:/tmp\n");
  // The second line is the session id that ps printed for the shell, and a session leader's id
  // equals its pid. stoi skips the blanks ps may put in front.
  EXPECT_EQ(std::stoi(out.substr(out.find('\n') + 1)), child->pid);
}

TEST(SpawnPiped, StreamsNotPipedAreTheNullDevice) {
  // The null device reads as end of file, so cat ends at once and the script gets to its echo.
  auto request = shell("cat; echo done >&2");
  request.pipe_stdin = false;
  request.pipe_stdout = false;
  auto child = spawn_piped(request);
  ASSERT_TRUE(child);
  EXPECT_FALSE(child->stdin_fd);
  EXPECT_FALSE(child->stdout_fd);
  EXPECT_EQ(read_all(child->stderr_fd.get()), "done\n");
  EXPECT_EQ(reap_child(child->pid), 0u);
}

TEST(SpawnPiped, ExtraPipesAreDescriptorsThreeAndFourAndNothingElseLeaks) {
  // The child reads 3, writes 4, and lists what it holds open beyond those.
  auto request = shell("read line <&3; echo \"got:$line\" >&4; ls /proc/self/fd | sort -n | tr '\\n' ' '");
  // True makes a pipe the child reads and the parent writes; false is the other way round.
  request.extra_pipes = {true, false};
  auto child = spawn_piped(request);
  ASSERT_TRUE(child) << child.error();
  ASSERT_EQ(child->extra_fds.size(), 2u);
  ASSERT_EQ(::write(child->extra_fds[0].get(), "ping\n", 5), 5);
  child->extra_fds[0].reset();
  // The shell holds descriptor 4 until it exits, so this read lasts as long as the child. The
  // short listing waits in the stdout pipe meanwhile.
  EXPECT_EQ(read_all(child->extra_fds[1].get()), "got:ping\n");
  // 0-2, the two pipes, and the descriptor ls opened for the listing.
  EXPECT_EQ(read_all(child->stdout_fd.get()), "0 1 2 3 4 5 ");
  EXPECT_EQ(reap_child(child->pid), 0u);
}

TEST(SpawnPiped, FailuresToStartAreKnownAtOnce) {
  struct Case {
    std::string path;
    std::string cwd;
    int error;
  };
  // Mode 0644 has no execute bit at all, so running the file fails with EACCES even for root.
  const std::string not_executable = ::testing::TempDir() + "/spawn-piped-data.txt";
  const int fd = ::open(not_executable.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  for (const auto& c : {Case{"/nonexistent/program", "", ENOENT}, Case{"/bin/sh", "/nonexistent-folder", ENOENT},
                        Case{not_executable, "", EACCES}}) {
    // A failed start comes back as an errno value, not as a child that exits with a code. The
    // second case has a good program and fails on its folder.
    auto child = spawn_piped(PipedSpawnRequest{.program = "x", .path = c.path, .cwd = c.cwd});
    ASSERT_FALSE(child) << c.path;
    EXPECT_EQ(child.error(), c.error) << c.path;
  }
}

TEST(SpawnPiped, ParentEndsDoNotLeakIntoALaterChild) {
  // The first child's output ends when it exits, although a second child is still running: the
  // second never inherited the first one's pipe.
  auto first = spawn_piped(shell("echo first"));
  ASSERT_TRUE(first);
  auto second = spawn_piped(shell("sleep 30"));
  ASSERT_TRUE(second);
  EXPECT_EQ(read_all(first->stdout_fd.get()), "first\n");
  EXPECT_EQ(reap_child(first->pid), 0u);
  kill_session_tree(second->pid);
  // A child ended by a signal is reported as 128 plus the signal's number, here 128 + 9 = 137.
  EXPECT_EQ(reap_child(second->pid), 128u + SIGKILL);
}

TEST(SpawnPiped, KillingTheSessionTreeTakesADescendantThatLeftTheSession) {
  // setsid gives the first sleep a session of its own, so a kill aimed only at the child's session
  // would miss it.
  auto child = spawn_piped(shell("setsid sleep 60 & echo $!; sleep 60"));
  ASSERT_TRUE(child);
  std::string line;
  // Read byte by byte up to the newline: reading to the end would wait for both sleeps, which hold
  // the pipe open for a minute.
  char c;
  while (::read(child->stdout_fd.get(), &c, 1) == 1 && c != '\n') line += c;
  const pid_t escaped = std::stoi(line);
  // setsid forks when it leads a group already; wait until the escaped sleep is in the table.
  for (int i = 0; i < 200 && !read_process(escaped); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill_session_tree(child->pid);
  EXPECT_EQ(reap_child(child->pid), 128u + SIGKILL);
  bool gone = false;
  for (int i = 0; i < 400 && !gone; ++i) {
    auto info = read_process(escaped);
    // A zombie counts as gone, since it has ended and merely waits to be reaped. The loop allows
    // 400 waits of 5 ms, about two seconds.
    gone = !info || info->state == 'Z';
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace zuvo::platform
