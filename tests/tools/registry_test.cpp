/*
 * Checks how server records are stored and listed in the database and how the manager turns a
 * record plus its live state into the JSON view. The registry tests call the server functions
 * directly on a locked connection, so no process is started. The view test writes into the
 * manager's state by hand in place of a real run. The last test covers the event sink.
 */
#include <gtest/gtest.h>

#include "tools/server_record.hpp"
#include "tools/tool_manager.hpp"
#include "tools_test_support.hpp"

namespace zuvo::tools {
namespace {

using testing::ToolsWorld;

// The smallest stdio record these tests need; the remaining fields keep their defaults.
ServerRecord record_named(std::string id, std::string name) {
  return {.id = std::move(id), .name = std::move(name), .transport = "stdio", .command = "node"};
}

TEST(ToolRegistry, ListsByNameWithoutCaseThenById) {
  ToolsWorld world;
  auto connection = world.database->lock();
  EXPECT_TRUE(servers_list(*connection)->empty());
  // Inserted in the reverse of the expected order. "A" and "a" are equal without case, so the id
  // decides and s1 comes before s2; "b" follows with s3.
  for (auto [id, name] : {std::pair{"s3", "b"}, {"s2", "A"}, {"s1", "a"}}) {
    ASSERT_TRUE(server_upsert(*connection, record_named(id, name)));
  }
  std::vector<std::string> ids;
  auto listed = servers_list(*connection);
  ASSERT_TRUE(listed);
  for (const auto& record : *listed) ids.push_back(record.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"s1", "s2", "s3"}));
}

TEST(ToolRegistry, UpsertKeepsCreatedAndStoresListsCompactly) {
  ToolsWorld world;
  auto connection = world.database->lock();
  auto record = record_named("files", "Files");
  record.args = {"a b", "c \"d\""};
  ASSERT_TRUE(server_upsert(*connection, record));
  auto first = *server_get(*connection, "files");
  // Timestamps are in milliseconds; without the pause both writes could fall into the same one and
  // updated_ms would not grow.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(server_upsert(*connection, record));
  auto second = *server_get(*connection, "files");
  EXPECT_EQ(second.created_ms, first.created_ms);
  EXPECT_GT(second.updated_ms, first.updated_ms);
  // Reads the raw column, since server_get would parse the list and hide how it is written.
  auto statement = connection->prepare("SELECT args FROM mcp_servers").value();
  ASSERT_TRUE(statement.step().value());
  // There is no space after the comma, and the quotes inside the second argument are escaped.
  EXPECT_EQ(statement.column_text(0), R"(["a b","c \"d\""])");
}

TEST(ToolRegistry, ForeignRowsReadLeniently) {
  ToolsWorld world;
  auto connection = world.database->lock();
  // Written with plain SQL to get values the upsert would not produce: args that are not JSON, a
  // list padded with spaces, and an enabled flag of 2.
  ASSERT_TRUE(connection->exec(
      "INSERT INTO mcp_servers (id, name, transport, args, env_names, enabled, created_ms, updated_ms) "
      "VALUES ('x', 'X', 'stdio', 'not json', ' [\"A\"] ', 2, 1, 1)"));
  auto record = *server_get(*connection, "x");
  // An unreadable list becomes an empty one instead of failing the whole row; any padding around
  // valid JSON is ignored, and 2 counts as enabled.
  EXPECT_TRUE(record.args.empty());
  EXPECT_EQ(record.env_names, (std::vector<std::string>{"A"}));
  EXPECT_TRUE(record.enabled);
  auto missing = server_get(*connection, "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "not found: MCP server nope");
  // The result is a count of rows: an unknown id gives 0 and no error, unlike server_get.
  EXPECT_EQ(*server_set_enabled(*connection, "nope", false), 0);
  EXPECT_EQ(*server_set_enabled(*connection, "x", true), 1);
}

TEST(ToolRegistry, ViewJsonOfANeverStartedServerAndItsLog) {
  ToolsWorld world;
  ServerRecord record{.id = "s",
                      .name = "S",
                      .transport = "http",
                      .url = "http://h/mcp",
                      .header_names = {"Authorization"},
                      .enabled = false,
                      .timeout_ms = 1000,
                      .created_ms = 5,
                      .updated_ms = 6};
  // The ordered type keeps the keys in the order they are written, so the dump can be compared as
  // text. Fields left unset, such as command and cwd, appear as null and are not omitted.
  nlohmann::ordered_json view = world.manager->view(record);
  EXPECT_EQ(view.dump(),
            R"({"id":"s","name":"S","transport":"http","command":null,"args":[],"cwd":null,"url":"http://h/mcp",)"
            R"("envNames":[],"headerNames":["Authorization"],"enabled":false,"timeoutMs":1000,"createdMs":5,)"
            R"("updatedMs":6,"status":"stopped","error":null,"info":null,"toolCount":0,"pid":null,"startedMs":null})");

  for (int i = 1; i <= 501; ++i) world.manager->log_append("s", "line " + std::to_string(i));
  auto log = world.manager->log_of("s");
  ASSERT_EQ(log.size(), 500u);
  EXPECT_EQ(log.front(), "line 2");
  EXPECT_EQ(log.back(), "line 501");
  EXPECT_TRUE(world.manager->log_of("other").empty());

  ServerInfo info{.name = "n", .protocol_version = "2025-06-18", .has_tools = true};
  // Sets the state directly, as an earlier run would have left it; the view must then show info
  // and startedMs though nothing is running.
  world.manager->servers["s"].info = info;
  world.manager->servers["s"].started_ms = 9;
  nlohmann::ordered_json stopped = world.manager->view(record);
  EXPECT_EQ(stopped["info"].dump(),
            R"({"name":"n","version":null,"title":null,"protocolVersion":"2025-06-18","instructions":null,)"
            R"("hasTools":true,"toolsListChanged":false})");
  EXPECT_EQ(stopped["startedMs"], 9);
}

TEST(ToolManager, EmitsNothingWithoutASink) {
  auto manager = ToolManager::create();
  manager->server_changed_emit("x");  // dropped, no failure
  std::vector<std::string> names;
  manager->set_sink([&](std::string_view name, const nlohmann::json&) { names.emplace_back(name); });
  manager->server_changed_emit("x");
  // One name only: the event emitted before the sink was set is lost, not held back and delivered
  // later.
  EXPECT_EQ(names, (std::vector<std::string>{"mcp-changed"}));
}

}  // namespace
}  // namespace zuvo::tools
