/*
 * Tests the path from a user's input to a stored server: the input check, the id made from the
 * name, the database row, and the secret values kept in the credential store. A save touches two
 * stores, the row and the credentials, so much of the code checks that they agree after edits,
 * transport switches, removals and failed saves. The last two tests go on to server_start, which
 * reads the stored values again and refuses missing or malformed ones. Tests that store secrets
 * need a keyring and say so first.
 */
#include <gtest/gtest.h>

#include "db/credentials.hpp"
#include "tools/lifecycle.hpp"
#include "tools/server_remove.hpp"
#include "tools/server_save.hpp"
#include "tools_test_support.hpp"

namespace zuvo::tools {
namespace {

using testing::ToolsWorld;

// A valid input; the cases below copy it and spoil or stretch a single part.
ServerInput stdio_input() { return {.name = "Files", .transport = "stdio", .command = "node"}; }

// An absent credential and a failed read both come back as nullopt, while a stored empty value
// comes back as "" and stays distinct.
std::optional<std::string> stored(const std::string& name) { return credential_read(name).value_or(std::nullopt); }

TEST(ToolServerSave, ChecksInOrderWithTheirTexts) {
  auto with = [](auto change) {
    auto input = stdio_input();
    change(input);
    return input;
  };
  // Sets no command, since an http server is checked for its URL instead.
  auto http = [](std::string url) { return ServerInput{.name = "H", .transport = "http", .url = std::move(url)}; };
  const std::string kName = "the server needs a name of at most 100 characters";
  const std::string kTransport = "the transport is stdio or http";
  const std::string kUrl = "an HTTP server needs a URL starting with http:// or https://";
  const std::string kArgs = "too many or too long arguments";
  struct Case {
    ServerInput input;
    std::string error;  // empty: accepted
  };
  // 100 letters that take two bytes each in UTF-8. That they are accepted shows that the name
  // limit counts characters, not the 200 bytes.
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "\u00e9";
  const Case cases[] = {
      {with([](auto& i) { i.name = "   "; }), kName},
      {with([&](auto& i) { i.name = hundred; }), ""},
      {with([](auto& i) { i.name = std::string(101, 'a'); }), kName},
      {with([](auto& i) { i.transport = "STDIO"; }), kTransport},
      {with([](auto& i) { i.transport = " stdio"; }), kTransport},
      {with([](auto& i) { i.transport = "Http"; }), kTransport},
      {with([](auto& i) { i.command = "   "; }), "a stdio server needs a command"},
      {ServerInput{.name = "H", .transport = "http", .command = "node"}, kUrl},
      {http("http://"), ""},
      {http(" https:// "), ""},
      {http("HTTP://x"), kUrl},
      {http("ftp://x"), kUrl},
      {http("http://" + std::string(1993, 'a')), ""},
      {http("http://" + std::string(1994, 'a')), kUrl},
      {with([](auto& i) { i.args.assign(100, ""); }), ""},
      {with([](auto& i) { i.args.assign(101, ""); }), kArgs},
      {with([](auto& i) { i.args = {std::string(4000, 'a')}; }), ""},
      {with([](auto& i) { i.args = {std::string(4001, 'a')}; }), kArgs},
      {with([](auto& i) { i.args = {std::string("a\0b", 3)}; }), kArgs},
      {[&] {
         // Arguments are checked for an http server too, even though it has no command to pass
         // them to.
         auto i = http("http://x");
         i.args.assign(101, "");
         return i;
       }(),
       kArgs},
      {with([](auto& i) { i.env = {{"_X"}, {"a1"}, {"PATH"}}; }), ""},
      {with([](auto& i) { i.env = {{"1A"}}; }), "1A is not a valid environment variable name (or appears twice)"},
      {with([](auto& i) { i.env = {{"A-B"}}; }), "A-B is not a valid environment variable name (or appears twice)"},
      {with([](auto& i) { i.env = {{""}}; }), " is not a valid environment variable name (or appears twice)"},
      {with([](auto& i) { i.env = {{std::string(129, 'A')}}; }),
       std::string(129, 'A') + " is not a valid environment variable name (or appears twice)"},
      {with([](auto& i) { i.env = {{"PATH"}, {"Path"}}; }),
       "Path is not a valid environment variable name (or appears twice)"},
      {with([](auto& i) { i.headers = {{"Authorization"}, {"x-api-key"}, {"9-x"}}; }), ""},
      {with([](auto& i) { i.headers = {{"Host"}}; }), "Host cannot be used as a header name (or appears twice)"},
      {with([](auto& i) { i.headers = {{"Content-Type"}}; }),
       "Content-Type cannot be used as a header name (or appears twice)"},
      {with([](auto& i) { i.headers = {{"MCP-Protocol-Version"}}; }),
       "MCP-Protocol-Version cannot be used as a header name (or appears twice)"},
      {with([](auto& i) { i.headers = {{"Mcp-Session-Id"}}; }),
       "Mcp-Session-Id cannot be used as a header name (or appears twice)"},
      {with([](auto& i) { i.headers = {{"a b"}}; }), "a b cannot be used as a header name (or appears twice)"},
      {with([](auto& i) { i.headers = {{"a.b"}}; }), "a.b cannot be used as a header name (or appears twice)"},
      {with([](auto& i) { i.headers = {{"authorization"}, {"Authorization"}}; }),
       "Authorization cannot be used as a header name (or appears twice)"},
      {with([](auto& i) {
         // Environment and header names are separate sets, so the same word in both is not a
         // duplicate.
         i.env = {{"TOKEN"}};
         i.headers = {{"token"}};
       }),
       ""},
      {with([](auto& i) { i.headers = {{"X-Token", "a\tb c"}}; }), ""},
      {with([](auto& i) { i.headers = {{"X-Token", "a\r\nX-Evil: 1"}}; }),
       "the value of the header X-Token cannot contain a line break or NUL"},
      {with([](auto& i) { i.headers = {{"X-Token", "a\rb"}}; }),
       "the value of the header X-Token cannot contain a line break or NUL"},
      {with([](auto& i) { i.headers = {{"Authorization", "Bearer t\nX-Evil: 1"}}; }),
       "the value of the header Authorization cannot contain a line break or NUL"},
      {with([](auto& i) { i.headers = {{"X-Token", std::string("a\0b", 3)}}; }),
       "the value of the header X-Token cannot contain a line break or NUL"},
  };
  for (const auto& c : cases) {
    auto checked = server_input_check(c.input);
    if (c.error.empty()) {
      // GoogleTest evaluates the streamed text only when the assertion fails, so error() is not
      // read from a successful result.
      EXPECT_TRUE(checked) << checked.error().message();
    } else {
      ASSERT_FALSE(checked) << c.error;
      EXPECT_EQ(checked.error().message(), "invalid input: " + c.error);
    }
  }
  // Values are pulled into the range from 1000 to 3600000 ms, and no value at all gives 60000.
  EXPECT_EQ(timeout_clamp(0), 1000u);
  EXPECT_EQ(timeout_clamp(5000000), 3600000u);
  EXPECT_EQ(timeout_clamp(std::nullopt), 60000u);
}

TEST(ToolServerSave, IdsFromNames) {
  // Letters are lowered and each run of other characters becomes one dash, with none left at the
  // ends. Letters outside ASCII count as other characters: the first one vanishes at the start,
  // and the one after "n" becomes a dash, giving "n-code-tool". A name with nothing usable becomes
  // "server", and 60 letters are cut to 40.
  const std::pair<std::string, std::string> cases[] = {
      {"My Files!", "my-files"},
      {"***", "server"},
      {"\u00dcn\u00efcode Tool", "n-code-tool"},
      {std::string(60, 'Q'), std::string(40, 'q')},
      {"a  --  b", "a-b"},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(server_id_from_name(name), id) << name;

  ToolsWorld world;
  EXPECT_EQ(world.save({.name = "My Files!", .transport = "stdio", .command = "node"}).record.id, "my-files");
  // A taken id gets the next free number. What collides is the id, not the name: "my files" also
  // yields "my-files" and so becomes "my-files-3".
  EXPECT_EQ(world.save({.name = "My Files!", .transport = "stdio", .command = "node"}).record.id, "my-files-2");
  EXPECT_EQ(world.save({.name = "my files", .transport = "stdio", .command = "node"}).record.id, "my-files-3");
  // An input with an id edits that server. The id stays although the name changes, so the
  // credentials filed under it can still be found. Name and command are trimmed.
  auto edit = world.save({.id = "my-files", .name = "  Renamed  ", .transport = "stdio", .command = " node "});
  EXPECT_EQ(edit.record.id, "my-files");
  EXPECT_EQ(edit.record.name, "Renamed");
  EXPECT_EQ(edit.record.command, "node");

  // An unknown id is an error; the save does not fall back to creating a server.
  auto missing = server_save(world.manager, *world.database,
                             {.id = "nope", .name = "X", .transport = "stdio", .command = "node"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "not found: MCP server nope");
}

TEST(ToolServerSave, EnabledAndTimeoutOnEdit) {
  ToolsWorld world;
  auto first = world.save({.name = "A", .transport = "stdio", .command = "node", .timeout_ms = 5000, .enabled = false});
  EXPECT_FALSE(first.record.enabled);
  EXPECT_EQ(first.record.timeout_ms, 5000u);
  // The edit leaves out both fields, and they behave differently: enabled keeps its stored value,
  // while the timeout returns to the default of 60000 instead of staying at 5000.
  auto edit = world.save({.id = first.record.id, .name = "A", .transport = "stdio", .command = "node"});
  EXPECT_FALSE(edit.record.enabled);
  EXPECT_EQ(edit.record.timeout_ms, 60000u);
  EXPECT_EQ(world.save({.name = "B", .transport = "stdio", .command = "node"}).record.enabled, true);
  // One event for the add and one for the edit; the event for server B carries another id.
  EXPECT_EQ(world.events.count("mcp-changed", {{"server", first.record.id}}), 2u);
  auto connection = world.database->lock();
  auto audit = connection->prepare("SELECT action, detail FROM audit_log ORDER BY id").value();
  std::vector<std::string> rows;
  while (audit.step().value()) rows.push_back(audit.column_text(0) + " " + audit.column_text(1));
  // One audit row per save in the order they were made, with the transport as the detail.
  EXPECT_EQ(rows, (std::vector<std::string>{"mcp.server.add stdio", "mcp.server.update stdio", "mcp.server.add stdio"}));
}

TEST(ToolServerSecrets, KeepDeleteEmptyAndTransportSwitch) {
  REQUIRE_KEYRING();
  ToolsWorld world;
  // The name gives the id "files", which forms the middle part of the credential names read below:
  // mcp/files/env/KEEP.
  auto id = world.save({.name = "Files",
                        .transport = "stdio",
                        .command = "node",
                        .env = {{"KEEP", "k"}, {"DROP", "d"}, {"EMPTY", "e"}},
                        .headers = {{"X-Ignored", "h"}}})
                .record.id;
  EXPECT_EQ(stored("mcp/files/env/KEEP"), "k");
  // Only the chosen transport's values are stored.
  EXPECT_EQ(stored("mcp/files/header/X-Ignored"), std::nullopt);

  // Three ways to treat a stored value: nullopt keeps it, an empty string is stored as an empty
  // value, and leaving the name out, as with DROP, deletes it.
  auto edit = world.save({.id = id,
                          .name = "Files",
                          .transport = "stdio",
                          .command = "node",
                          .env = {{"KEEP", std::nullopt}, {"EMPTY", ""}, {"NEW", "n"}}});
  // The record lists the names in the order of the input.
  EXPECT_EQ(edit.record.env_names, (std::vector<std::string>{"KEEP", "EMPTY", "NEW"}));
  EXPECT_EQ(stored("mcp/files/env/KEEP"), "k");
  EXPECT_EQ(stored("mcp/files/env/EMPTY"), "");
  EXPECT_EQ(stored("mcp/files/env/DROP"), std::nullopt);
  EXPECT_EQ(stored("mcp/files/env/NEW"), "n");

  // Names are compared byte for byte: a value under another letter case is a different secret.
  world.save({.id = id, .name = "Files", .transport = "stdio", .command = "node",
              .env = {{"keep", "lower"}, {"EMPTY"}, {"NEW"}}});
  EXPECT_EQ(stored("mcp/files/env/keep"), "lower");
  // KEEP was left out of this edit, so its value is deleted; "keep" does not stand in for it.
  EXPECT_EQ(stored("mcp/files/env/KEEP"), std::nullopt);

  // A switch to http drops every env value; header values arrive.
  auto switched = world.save({.id = id, .name = "Files", .transport = "http", .url = "http://127.0.0.1:9/mcp",
                              .env = {{"keep", "again"}}, .headers = {{"Authorization", "Bearer t"}}});
  EXPECT_TRUE(switched.record.env_names.empty());
  // The env value sent along with the switch is ignored, so "keep" ends up absent and is not
  // overwritten with "again".
  for (const char* name : {"keep", "EMPTY", "NEW"}) EXPECT_EQ(stored(std::string("mcp/files/env/") + name), std::nullopt);
  EXPECT_EQ(stored("mcp/files/header/Authorization"), "Bearer t");

  // Removing a server also deletes its credentials; a second removal finds no row and reports
  // that.
  ASSERT_TRUE(server_remove(world.manager, *world.database, id));
  EXPECT_EQ(stored("mcp/files/header/Authorization"), std::nullopt);
  auto gone = server_remove(world.manager, *world.database, id);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "not found: MCP server files");
}

TEST(ToolServerSecrets, AFailedSaveLeavesNoOrphans) {
  REQUIRE_KEYRING();
  ToolsWorld world;
  // The second value is over the store's limit: the first is taken back and no row is written.
  auto input = ServerInput{.name = "Files", .transport = "stdio", .command = "node",
                           .env = {{"A", "a"}, {"B", std::string(3000, 'b')}, {"C", "c"}}};
  // B has 3000 bytes against a limit of 2560. A is stored before B fails, which is why the save
  // has something to undo.
  auto failed = server_save(world.manager, *world.database, input);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "invalid input: the value is 3000 bytes; the credential store holds at most 2560");
  EXPECT_EQ(stored("mcp/files/env/A"), std::nullopt);
  {
    // The block gives the connection back before the next save, which works on the database
    // itself.
    auto connection = world.database->lock();
    EXPECT_TRUE(servers_list(*connection)->empty());
  }
  // An edit that fails gives back the values it replaced.
  auto id = world.save({.name = "Files", .transport = "stdio", .command = "node", .env = {{"A", "old"}}}).record.id;
  EXPECT_EQ(id, "files");
  // The same failing input, now as an edit of the existing server. A is first replaced by "a" and
  // must return to "old", not just be deleted.
  input.id = id;
  ASSERT_FALSE(server_save(world.manager, *world.database, input));
  EXPECT_EQ(stored("mcp/files/env/A"), "old");

  // A row that cannot be written takes back the secrets of this save.
  {
    auto connection = world.database->lock();
    // The trigger makes SQLite abort each insert into the table, so the save fails at the row
    // while its secret is valid.
    ASSERT_TRUE(connection->exec("CREATE TRIGGER refuse BEFORE INSERT ON mcp_servers BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  auto refused = server_save(world.manager, *world.database,
                             {.name = "Other", .transport = "stdio", .command = "node", .env = {{"T", "t"}}});
  ASSERT_FALSE(refused);
  // Without the undo, the value would remain under "mcp/other/env/T" with no server row pointing
  // to it.
  EXPECT_EQ(stored("mcp/other/env/T"), std::nullopt);
}

TEST(ToolServerSecrets, AMissingValueStopsTheStart) {
  REQUIRE_KEYRING();
  ToolsWorld world;
  auto id = world.save({.name = "Env", .transport = "stdio", .command = "sh", .env = {{"TOKEN", "t"}}}).record.id;
  // Deletes the value behind the record's back: the row still lists TOKEN, but the store has
  // nothing for it. In the key, the first "env" is the server's id and the second marks an
  // environment value.
  ASSERT_TRUE(credential_delete("mcp/env/env/TOKEN"));
  auto started = server_start(world.manager, *world.database, id, std::nullopt);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(), "No value is stored for TOKEN. Edit the server and enter it again.");
  auto log = world.manager->log_of(id);
  // The failure must also be the last line of the server's log, with the same text after the
  // prefix.
  EXPECT_EQ(log.back(), "[zuvo] could not start: No value is stored for TOKEN. Edit the server and enter it again.");
}

// A value stored before values were checked is refused at the start, never sent.
TEST(ToolServerSecrets, AStoredHeaderValueWithALineBreakIsNotSent) {
  REQUIRE_KEYRING();
  ToolsWorld world;
  auto id = world.save({.name = "Web", .transport = "http", .url = "http://127.0.0.1:9/mcp",
                        .headers = {{"X-Token", "t"}}}).record.id;
  // The NUL case passes its length, because a string built from the bare literal would end at the
  // NUL.
  for (const std::string& bad : {std::string("t\r\nX-Evil: 1"), std::string("t\nX-Evil: 1"), std::string("t\0u", 3)}) {
    // Writes straight to the credential store and so bypasses the input check of a save, which
    // would refuse these values.
    ASSERT_TRUE(credential_save("mcp/" + id + "/header/X-Token", bad));
    auto started = server_start(world.manager, *world.database, id, std::nullopt);
    ASSERT_FALSE(started);
    // The error names the header value rather than a failed connection, so the value is checked
    // before the URL matters. It is the text of the input check with advice added at the end.
    EXPECT_EQ(started.error().message(),
              "invalid input: the value of the header X-Token cannot contain a line break or NUL. Edit the server and "
              "enter it again.");
  }
}

}  // namespace
}  // namespace zuvo::tools
