// The verification runner with /bin/sh and coreutils: exit codes, output tails, time-outs that
// leave nothing behind, background children that hold the output open, and start failures.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "verifier/verification.hpp"
#include "platform/proc.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::verifier {
namespace {

bool alive(pid_t pid) {
  auto process = platform::read_process(pid);
  return process && process->state != 'Z' && process->state != 'X';
}

std::vector<pid_t> pids_in(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<pid_t> out;
  for (pid_t pid; in >> pid;) out.push_back(pid);
  return out;
}

TEST(Verification, OutcomesOfShellCommands) {
  testing::TempFolder folder;
  struct Case {
    std::string command;
    std::optional<std::int32_t> exit_code;
    bool passed;
    std::string output;
  };
  const Case cases[] = {
      {"true", 0, true, ""},
      {"exit 3", 3, false, ""},
      {"echo out; echo err >&2; exit 0", 0, true, "out\nerr\n"},
      {"printf 'a\\r\\nb\\r\\n'", 0, true, "a\nb\n"},
      {"for w in one two; do printf \"$w \"; done | tr a-z A-Z", 0, true, "ONE TWO "},
      {"pwd", 0, true, folder.path().string() + "\n"},
      {"kill -TERM $$", 128 + 15, false, ""},
      {"no-such-program-here", 127, false, "sh: 1: no-such-program-here: not found\n"},
      // sh reads no start-up file: ENV is not passed on.
      {"echo \"[$ENV]\"", 0, true, "[]\n"},
      {"read line; echo \"[$line]\"", 0, true, "[]\n"},
      {"printf '\\377ok'", 0, true, "\xEF\xBF\xBDok"},
  };
  ::setenv("ENV", (folder.path() / "profile").c_str(), 1);
  std::ofstream(folder.path() / "profile") << "echo profile read\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto v = run_verification({c.command, folder.path(), 10});
    EXPECT_EQ(v.exit_code, c.exit_code);
    EXPECT_EQ(v.passed, c.passed);
    EXPECT_FALSE(v.timed_out);
    EXPECT_EQ(v.output, c.output);
    EXPECT_GT(v.started_ms, 0u);
  }
  ::unsetenv("ENV");
}

TEST(Verification, LargeOutputKeepsTheTailOnACharacterBoundary) {
  testing::TempFolder folder;
  // 100 KB of three-byte characters: the 12,288-byte cut falls inside one of them.
  auto v = run_verification({"i=0; while [ $i -lt 1000 ]; do printf '%s\\n' "
                             "'ééééééééééééééééééééééééééééééééééééééééééééééééé€'; i=$((i+1)); done; printf END",
                             folder.path(), 30});
  EXPECT_TRUE(v.passed);
  EXPECT_LE(v.output.size(), kVerificationOutputLimit);
  EXPECT_GT(v.output.size(), kVerificationOutputLimit - 4);
  EXPECT_TRUE(v.output.ends_with("€\nEND"));
  EXPECT_NE(static_cast<unsigned char>(v.output[0]) & 0xC0, 0x80);
  EXPECT_EQ(v.output.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST(Verification, TimeOutKillsTheWholeJob) {
  testing::TempFolder folder;
  auto pids = folder / "pids";
  std::optional<platform::ProcessRecord> seen;
  // A child that outlived its wait would add "late" to the output.
  auto command = "(sleep 30; echo late) & echo $! >> " + pids.string() + "; setsid sh -c 'echo $$ >> " +
                 pids.string() + "; exec sleep 30' & echo started; sleep 30";
  VerificationRequest request{command, folder.path(), 1};
  auto v = run_verification(request, [&](const platform::ProcessRecord& p) { seen = p; });
  EXPECT_TRUE(v.timed_out);
  EXPECT_FALSE(v.passed);
  EXPECT_EQ(v.exit_code, 128 + 9);
  EXPECT_EQ(v.output, "started\n");
  EXPECT_GT(v.duration_ms, 1000u);
  ASSERT_TRUE(seen);
  auto left = pids_in(pids);
  ASSERT_EQ(left.size(), 2u);
  for (auto pid : left) EXPECT_TRUE(!alive(pid)) << pid;
  EXPECT_FALSE(alive(seen->pid));
}

TEST(Verification, BackgroundChildHoldingTheOutputDoesNotHoldTheRun) {
  testing::TempFolder folder;
  auto pids = folder / "pids";
  auto v = run_verification({"(sleep 30; echo late) & echo $! > " + pids.string() + "; echo done", folder.path(), 60});
  EXPECT_TRUE(v.passed);
  // Nothing waited for the child: its "late" never came.
  EXPECT_EQ(v.output, "done\n");
  auto left = pids_in(pids);
  ASSERT_EQ(left.size(), 1u);
  // Killed when the run ended; the signal lands within moments.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (alive(left[0]) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(alive(left[0]));
}

TEST(Verification, MissingFolderCannotStart) {
  auto v = run_verification({"true", "/no/such/folder/here", 10});
  EXPECT_FALSE(v.passed);
  EXPECT_FALSE(v.exit_code);
  EXPECT_EQ(v.duration_ms, 0u);
  EXPECT_TRUE(v.output.starts_with("could not start: ")) << v.output;
}

TEST(Verification, KillFromOutsideEndsTheRun) {
  testing::TempFolder folder;
  std::optional<platform::ProcessRecord> seen;
  std::thread killer;
  auto v = run_verification({"sleep 30", folder.path(), 60}, [&](const platform::ProcessRecord& p) {
    seen = p;
    killer = std::thread([p] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      kill_verification(p);
    });
  });
  killer.join();
  EXPECT_FALSE(v.timed_out);
  EXPECT_EQ(v.exit_code, 128 + 9);
  EXPECT_FALSE(v.passed);
}

TEST(Verification, AStopWhenToldOfTheStartRunsNoneOfTheCommand) {
  testing::TempFolder folder;
  auto touched = folder / "touched";
  // The command's first act leaves a file; a stop from the start callback comes before it.
  for (int round = 0; round < 20; ++round) {
    auto v = run_verification({"touch '" + touched.string() + "'; sleep 30", folder.path(), 60},
                              [](const platform::ProcessRecord& p) { kill_verification(p); });
    EXPECT_EQ(v.exit_code, 128 + 9);
    ASSERT_FALSE(std::filesystem::exists(touched)) << "round " << round;
  }
  // Left to run, the same command does run, with nothing of the start's wait in its streams.
  auto v = run_verification({"touch '" + touched.string() + "'; read line; echo \"[$line]\" \"$0\"", folder.path(), 10});
  EXPECT_TRUE(v.passed) << v.output;
  EXPECT_EQ(v.output, "[] sh\n");
  EXPECT_TRUE(std::filesystem::exists(touched));
}

TEST(Verification, JsonKeysInOrder) {
  Verification v{1, 2, std::nullopt, true, false, "x"};
  EXPECT_EQ(to_json(v).dump(),
            R"({"startedMs":1,"durationMs":2,"exitCode":null,"timedOut":true,"passed":false,"output":"x"})");
  EXPECT_EQ(verification_from_json(to_json(v)), v);
}

}  // namespace
}  // namespace zuvo::verifier
