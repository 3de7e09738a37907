/*
 * Drives real tool servers as child processes through server_start, server_stop and
 * servers_stop_all, then judges the outcome by the manager's view, its per-server log and the
 * process table. A test saves a server record in its own ToolsWorld and starts it by the id that
 * the save returned. Status, log lines and process exits can change on other threads after a call
 * has returned, so such checks poll with wait_until instead of reading once. Several tests depend
 * on timing, where a sleep must end inside the delay given to the fault server.
 */
#include <gtest/gtest.h>

#include <future>

#include "db/credentials.hpp"
#include "platform/proc.hpp"
#include "support/thread_names.hpp"
#include "tools/lifecycle.hpp"
#include "tools/mcp_client.hpp"
#include "tools_test_support.hpp"

namespace zuvo::tools {
namespace {

using testing::mcp_bin;
using testing::mcp_fixtures;
using testing::threads_named;
using testing::ToolsWorld;
using testing::wait_until;

std::string fault_server() { return (mcp_fixtures() / "fault_server.mjs").string(); }

// Matches a whole log line, byte for byte; a line that merely contains the text does not count.
bool log_has(ToolsWorld& world, const std::string& id, const std::string& line) {
  auto log = world.manager->log_of(id);
  return std::find(log.begin(), log.end(), line) != log.end();
}

TEST(ToolServerLifecycle, EverythingOverStdioStartsListsAndStops) {
  REQUIRE_MCP_PEERS();
  ToolsWorld world;
  auto id = world.save_stdio("Everything", mcp_bin("mcp-server-everything"), {"stdio"}).record.id;
  auto started = server_start(world.manager, *world.database, id, std::nullopt);
  ASSERT_TRUE(started) << started.error().message();
  EXPECT_EQ(started->status, ServerStatus::Running);
  // A lower bound, so the test does not depend on the exact number of tools the peer offers.
  EXPECT_GT(started->tool_count, 3u);
  ASSERT_TRUE(started->pid);
  EXPECT_EQ(started->info->protocol_version, "2025-06-18");
  EXPECT_TRUE(log_has(world, id, "[zuvo] starting " + mcp_bin("mcp-server-everything") + " stdio"));
  // Starting a running server answers at once, without a log line or an event.
  world.events.clear();
  auto again = server_start(world.manager, *world.database, id, std::nullopt);
  ASSERT_TRUE(again);
  // The same pid shows that the second start did not spawn another process.
  EXPECT_EQ(again->pid, started->pid);
  EXPECT_TRUE(world.events.events().empty());

  // Taken from the view returned by the start, because the process is still looked up after the
  // server has stopped.
  auto pid = static_cast<pid_t>(*started->pid);
  // Held past the stop, so the connection's own end reaches the manager once the server is gone.
  std::shared_ptr<McpClient> stopped_client = world.manager->servers[id].client;
  server_stop(world.manager, id);
  EXPECT_TRUE(log_has(world, id, "[zuvo] stopped"));
  // The record passed in needs little more than the id: status, tool count and info come from the
  // state the manager holds for that id.
  auto view = world.manager->view({.id = id, .name = "Everything"});
  EXPECT_EQ(view.status, ServerStatus::Stopped);
  EXPECT_EQ(view.tool_count, 0u);
  // The info from the last handshake survives a stop, while the tool count goes back to 0.
  EXPECT_TRUE(view.info);
  // The process may still be in the table when server_stop returns, so its disappearance is given
  // up to three seconds.
  EXPECT_TRUE(wait_until([&] { return !platform::read_process(pid); }, std::chrono::seconds(3)));
  // The stopped connection's own end changes nothing and reports "stopped" only once. Its reader
  // thread delivers that end and then finishes, so once it is gone the end has been handled.
  ASSERT_TRUE(wait_until([] { return threads_named("zuvo-mcp-out") == 0; }));
  EXPECT_EQ(stopped_client->closed_reason(), "stopped");
  auto log = world.manager->log_of(id);
  EXPECT_EQ(std::count(log.begin(), log.end(), "[zuvo] stopped"), 1);
  EXPECT_EQ(world.manager->view({.id = id}).status, ServerStatus::Stopped);
}

// Saves servers that cannot start and compares the full error text. The saves go through, so a
// missing program, path or folder shows up only at the start.
TEST(ToolServerLifecycle, StartFailuresAndTheirTexts) {
  REQUIRE_MCP_PEERS();
  ToolsWorld world;
  struct Case {
    ServerInput input;
    std::string error;
  };
  // The "Folder" case uses sh as its command so that only the working directory is at fault. The
  // "Old" case gets as far as the handshake and is refused for its protocol version.
  const Case cases[] = {
      {{.name = "Missing", .transport = "stdio", .command = "zuvo-no-such-program"},
       "not found: zuvo-no-such-program was not found on PATH"},
      {{.name = "Path", .transport = "stdio", .command = "/nonexistent/server"}, "not found: /nonexistent/server does not exist"},
      {{.name = "Folder", .transport = "stdio", .command = "sh", .cwd = "/nonexistent"},
       "not found: the server's folder /nonexistent does not exist"},
      {{.name = "Old", .transport = "stdio", .command = "node", .args = {fault_server(), "version", "2023-01-01"}},
       "Old: The server speaks MCP 2023-01-01 ; ZUVOFORGE speaks 2025-06-18, 2025-03-26, 2024-11-05."},
      {{.name = "Off", .transport = "stdio", .command = "sh", .enabled = false}, "Off is disabled. Enable it first."},
  };
  for (const auto& c : cases) {
    auto id = world.save(c.input).record.id;
    auto started = server_start(world.manager, *world.database, id, std::nullopt);
    ASSERT_FALSE(started) << c.error;
    EXPECT_EQ(started.error().message(), c.error);
    // The kind is Conflict in all five cases, even where the text begins with "not found:".
    EXPECT_EQ(started.error().kind(), ErrorKind::Conflict);
  }
  // The handshake limit is handed over when the world is built, so this case needs a world of its
  // own. The server waits 5000 ms before it answers, well past the limit of 1500 ms.
  auto timed_out_world = ToolsWorld({.handshake = std::chrono::milliseconds(1500)});
  auto id = timed_out_world.save_stdio("Slow", "node", {fault_server(), "init-delay", "5000"}).record.id;
  auto slow = server_start(timed_out_world.manager, *timed_out_world.database, id, std::nullopt);
  ASSERT_FALSE(slow);
  // The limit is shown in whole seconds, rounded down: 1500 ms reads as "1 s".
  EXPECT_EQ(slow.error().message(), "Slow: no answer within 1 s.");
  // A handshake that times out leaves the server Failed, not Stopped.
  EXPECT_EQ(timed_out_world.manager->view({.id = id}).status, ServerStatus::Failed);
}

TEST(ToolServerLifecycle, OldVersionsStarsAndServerRequests) {
  REQUIRE_MCP_PEERS();
  ToolsWorld world;
  auto id = world.save_stdio("Fault", "node", {fault_server(), "version", "2024-11-05"}).record.id;
  auto started = server_start(world.manager, *world.database, id, std::nullopt);
  ASSERT_TRUE(started) << started.error().message();
  // The version the server chose is kept as it is when it is one of the supported ones, here the
  // oldest in the list that the refusal text above names.
  EXPECT_EQ(started->info->protocol_version, "2024-11-05");
  // The tool named with "*" is left out; the server's roots/list is refused, not answered.
  EXPECT_EQ(started->tool_count, 1u);
  EXPECT_TRUE(log_has(world, id, "[zuvo] the tool all*tools is left out: rules cannot name a tool whose name holds *"));
  // The server's request is handled apart from the start, so its log line may come later. The
  // comparison covers the whole JSON text, key order included; -32601 is JSON-RPC's "method not
  // found", and id 77 ties the refusal to the request.
  EXPECT_TRUE(wait_until([&] {
    return log_has(world, id,
                   R"(got {"error":{"code":-32601,"message":"ZUVOFORGE does not support roots/list"},"id":77,"jsonrpc":"2.0"})");
  }));
}

// Three races on one server id, run in sequence; each phase relies on the state the one before it
// left behind.
TEST(ToolServerLifecycle, RacesAreSettledByTheGeneration) {
  REQUIRE_MCP_PEERS();
  ToolsWorld world;
  auto id = world.save_stdio("Slow", "node", {fault_server(), "init-delay", "800"}).record.id;
  // Two starts at once spawn one server; both get the running view.
  auto first = std::async(std::launch::async, [&] { return server_start(world.manager, *world.database, id, std::nullopt); });
  // 100 ms lets the first start get under way and still falls inside the 800 ms initialize delay,
  // so the second start meets a handshake in progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto second = server_start(world.manager, *world.database, id, std::nullopt);
  auto first_view = first.get();
  ASSERT_TRUE(first_view && second);
  EXPECT_EQ(first_view->pid, second->pid);
  auto log = world.manager->log_of(id);
  // Counted before the later phases, whose own starts would add more of these lines.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& l) { return l.starts_with("[zuvo] starting"); }), 1);

  // A stop during a delayed initialize: the start answers stopped and its connection is closed.
  server_stop(world.manager, id);
  // The stop above is needed first: a start on a running server would return at once, with no
  // initialize to interrupt.
  auto during = std::async(std::launch::async, [&] { return server_start(world.manager, *world.database, id, std::nullopt); });
  // 200 ms is again less than the 800 ms delay, so the stop arrives before the handshake can
  // finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  server_stop(world.manager, id);
  auto overtaken = during.get();
  // Being overtaken by a stop is not an error: the start returns a view, with status Stopped and
  // no pid.
  ASSERT_TRUE(overtaken) << overtaken.error().message();
  EXPECT_EQ(overtaken->status, ServerStatus::Stopped);
  EXPECT_FALSE(overtaken->pid);

  // A fresh start right after a stop: the old connection's end never touches the new state.
  auto old = server_start(world.manager, *world.database, id, std::nullopt);
  ASSERT_TRUE(old && old->pid);
  server_stop(world.manager, id);
  auto fresh = server_start(world.manager, *world.database, id, std::nullopt);
  ASSERT_TRUE(fresh);
  // The old connection reports its end right after reaping its process.
  auto old_pid = static_cast<pid_t>(*old->pid);
  ASSERT_TRUE(wait_until([&] { return !platform::read_process(old_pid); }, std::chrono::seconds(10)));
  // Checked only after the old process is gone; an earlier look could pass before the old
  // connection's end had a chance to disturb the new state.
  EXPECT_EQ(world.manager->view({.id = id}).status, ServerStatus::Running);
}

// The server completes its handshake and then exits by itself with code 7, so the start succeeds
// and the failure appears later in the view and the log.
TEST(ToolServerLifecycle, AnExitMarksTheServerFailed) {
  REQUIRE_MCP_PEERS();
  ToolsWorld world;
  auto id = world.save_stdio("Quits", "node", {fault_server(), "exit-after-init"}).record.id;
  ASSERT_TRUE(server_start(world.manager, *world.database, id, std::nullopt));
  ASSERT_TRUE(wait_until([&] { return world.manager->view({.id = id}).status == ServerStatus::Failed; }));
  auto view = world.manager->view({.id = id});
  EXPECT_EQ(view.error, "the server process exited with code 7");
  // The log line is written beside the status, not before it: a loaded machine read the log first.
  EXPECT_TRUE(wait_until([&] { return log_has(world, id, "[zuvo] the server process exited with code 7"); }));
}

TEST(ToolServerLifecycle, EnvValuesArriveAndNothingOutlivesTheExit) {
  REQUIRE_MCP_PEERS();
  // Values in env are kept in the credential store, so this test needs a working keyring as well
  // as the peers.
  REQUIRE_KEYRING();
  ToolsWorld world;
  auto memory_file = (world.folder / "memory.jsonl").string();
  auto id = world.save({.name = "Memory", .transport = "stdio", .command = mcp_bin("mcp-server-memory"),
                        .env = {{"MEMORY_FILE_PATH", memory_file}}})
                .record.id;
  auto started = server_start(world.manager, *world.database, id, std::nullopt);
  ASSERT_TRUE(started) << started.error().message();
  std::shared_ptr<McpClient> client = world.manager->servers[id].client;
  // Makes the server write its memory file. The file appearing at the path given in
  // MEMORY_FILE_PATH proves that the stored value reached the process.
  auto created = client->request(
      "tools/call",
      {{"name", "create_entities"},
       {"arguments", {{"entities", {{{"name", "zuvo"}, {"entityType", "program"}, {"observations", {"x"}}}}}}}},
      std::chrono::seconds(10));
  ASSERT_TRUE(created) << created.error().display();
  EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(memory_file); }));
  // Drops the test's own share of the connection before everything is stopped.
  client.reset();

  auto pid = static_cast<pid_t>(*started->pid);
  // The descendants must be collected while the server still runs; once the parent has died, its
  // children are reparented and can no longer be found through it.
  auto records = platform::descendants_of(platform::read_process_table(), std::vector<pid_t>{pid});
  servers_stop_all(world.manager);
  for (const auto& record : records) {
    auto info = platform::read_process(record.pid);
    // A pid can be reused, so a record counts as ended if the pid is free, belongs to a process
    // with another start time, or is a zombie.
    EXPECT_TRUE(!info || info->start_ticks != record.start_ticks || info->state == 'Z') << record.pid;
  }
}

}  // namespace
}  // namespace zuvo::tools
