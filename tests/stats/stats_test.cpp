#include "stats/stats.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "support/shell_child.hpp"

namespace zuvo::stats {
namespace {

using namespace std::chrono_literals;

using Session = testing::ShellChild;

// Waits until the tree under `root` has `size` processes and, when `settled_name` is given, every one
// of them already runs that program (a forking subshell in between would be counted otherwise).
bool wait_for_tree(pid_t root, std::size_t size, std::string_view settled_name = {}) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    pid_t roots[] = {root};
    auto table = platform::read_process_table();
    auto tree = platform::descendants_of(table, roots);
    bool settled = std::ranges::all_of(tree, [&](const platform::ProcessRecord& record) {
      auto found = table.find(record.pid);
      return settled_name.empty() || (found != table.end() && found->second.name == settled_name);
    });
    if (tree.size() == size && settled) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The CPU time the tree under `root` has used so far, read from /proc apart from the code under test.
double tree_cpu_seconds(pid_t root) {
  pid_t roots[] = {root};
  std::uint64_t ticks = 0;
  for (pid_t pid : platform::process_tree_pids(platform::read_process_table(), roots)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::ostringstream read;  // survives the process ending mid-read, where an iterator throws
    read << in.rdbuf();
    std::string text = std::move(read).str();
    auto name_end = text.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(text.substr(name_end + 2));
    std::string skipped;
    for (int field = 3; field < 14; ++field) fields >> skipped;  // up to utime, the 14th
    std::uint64_t utime = 0, stime = 0;
    fields >> utime >> stime;
    ticks += utime + stime;
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST(SystemStats, SessionsAndTheProgramTree) {
  // A session whose shell runs a busy loop in a child process.
  Session busy("sh -c 'while :; do :; done' & wait");
  Session gone("exit 0");
  ASSERT_TRUE(wait_for_tree(busy.pid(), 2));
  gone.end();  // a session whose root process has just exited

  StatsState stats;
  SessionProcess sessions[] = {{7, busy.pid()}, {9, gone.pid()}};
  const double cpu_before = tree_cpu_seconds(busy.pid());
  const auto started = std::chrono::steady_clock::now();
  system_stats(stats, sessions);  // the first call measures over an almost empty interval
  std::this_thread::sleep_for(400ms);
  auto answer = system_stats(stats, sessions);
  const double cpu_used = tree_cpu_seconds(busy.pid()) - cpu_before;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::vector<std::string> keys;
  for (const auto& [key, value] : answer.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"cpuPercent", "memUsedBytes", "memTotalBytes", "appMemBytes", "sessions"}));
  ASSERT_TRUE(answer["cpuPercent"].is_number());
  EXPECT_GT(answer["cpuPercent"].get<double>(), 0.0);
  EXPECT_LE(answer["cpuPercent"].get<double>(), 100.0);
  EXPECT_GT(answer["memTotalBytes"].get<std::uint64_t>(), 0u);
  EXPECT_LE(answer["memUsedBytes"].get<std::uint64_t>(), answer["memTotalBytes"].get<std::uint64_t>());

  const auto& rows = answer["sessions"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["id"], 7);
  EXPECT_EQ(rows[0]["processes"], 2);
  EXPECT_GT(rows[0]["memBytes"].get<std::uint64_t>(), 0u);
  // The busy child counts for its session: the CPU it got over the interval out of all of them, at
  // most one CPU's worth (a loaded machine gives it less than a whole one).
  double share = rows[0]["cpuPercent"].get<double>();
  double one_cpu = 100.0 / platform::online_processors();
  double got = 100.0 * cpu_used / elapsed / platform::online_processors();
  EXPECT_GE(share, got * 0.5);
  if (cpu_used > 0) EXPECT_GT(share, 0.0);
  EXPECT_LE(share, one_cpu * 1.2);
  EXPECT_EQ(rows[1], (nlohmann::ordered_json{{"id", 9}, {"cpuPercent", 0.0}, {"memBytes", 0}, {"processes", 1}}));
  // The program's own tree holds its sessions.
  EXPECT_GT(answer["appMemBytes"].get<std::uint64_t>(), rows[0]["memBytes"].get<std::uint64_t>());
}

TEST(SystemStats, ExitCleanUpKillsOnlySurvivorsItRecorded) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
  StatsState stats;
  EXPECT_TRUE(stats_collect_descendants(stats, {}).empty());

  // A terminal whose program left a double-forked grandchild behind.
  Session terminal("(exec sleep 300 &); exec sleep 300");
  ASSERT_TRUE(wait_for_tree(terminal.pid(), 2, "sleep"));
  pid_t pids[] = {terminal.pid()};
  auto records = stats_collect_descendants(stats, pids);
  ASSERT_EQ(records.size(), 2u);
  terminal.end();  // the terminal itself is ended by its own killer

  // A record whose pid now belongs to another process (another start time) is spared.
  Session bystander("exec sleep 300");
  auto info = platform::read_process(bystander.pid());
  ASSERT_TRUE(info);
  records.push_back({bystander.pid(), info->start_ticks + 1, false});

  stats_kill_survivors(stats, records);
  for (const auto& record : records) {
    if (record.pid == bystander.pid()) continue;
    EXPECT_FALSE(platform::read_process(record.pid)) << record.pid;
  }
  auto still = platform::read_process(bystander.pid());
  ASSERT_TRUE(still);
  EXPECT_NE(still->state, 'Z');
}

TEST(SystemStats, CommandAnswersThroughTheDispatcher) {
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  app->manage(std::make_shared<AppState>());
  auto bindings = commands::stats_commands();
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(bindings[0].name, "system_stats");
  commands::Invocation invocation{"system_stats", nlohmann::json::object(), std::nullopt, {}};
  auto reply = commands::Dispatcher::run_handler(app, bindings[0].handler, invocation);
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_EQ(reply.value["sessions"], nlohmann::ordered_json::array());
  EXPECT_GT(reply.value["appMemBytes"].get<std::uint64_t>(), 0u);
}

}  // namespace
}  // namespace zuvo::stats
