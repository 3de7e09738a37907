/*
 * Drives tool calls through the rules, the user's approval, the MCP server and the audit log, and
 * compares the exact texts and rows that each path leaves. Each test builds its own ToolsWorld,
 * whose manager, database, audit log and recorded events are shared by the calls made in it. A
 * call that has to ask blocks its thread, so a test that answers one runs it through std::async,
 * waits until it is pending and answers from the test thread. Audit rows are checked by position,
 * so adding or moving a call shifts the indexes that follow.
 */
#include <gtest/gtest.h>

#include <future>

#include "db/database.hpp"
#include "tools/approvals.hpp"
#include "tools/lifecycle.hpp"
#include "tools/server_remove.hpp"
#include "tools/server_save.hpp"
#include "tools/tool_call.hpp"
#include "tools_test_support.hpp"

namespace zuvo::tools {
namespace {

using testing::mcp_bin;
using testing::mcp_fixtures;
using testing::ToolsWorld;
using testing::wait_until;

// A default Actor is the user: its audit rows start with "user", and a verdict of "ask" lets its
// call through without a dialog.
const Actor kUser{};
// Both names show in the approval event, as "the plugin acme (command run)", while the audit rows
// carry only "plugin:acme".
const Actor kPlugin{.plugin = true, .plugin_id = "acme", .command = "run"};

// Gives each mcp.call row as "actor detail" in id order, so a test can index the rows by the order
// of its calls.
std::vector<std::string> audit_details(ToolsWorld& world) {
  // Flushed before the query, because an entry not yet written would be missing from the rows.
  world.audit->flush();
  auto connection = world.database->lock();
  auto statement = connection->prepare("SELECT actor || ' ' || detail FROM audit_log WHERE action = 'mcp.call' ORDER BY id").value();
  std::vector<std::string> out;
  while (statement.step().value()) out.push_back(statement.column_text(0));
  return out;
}

// The script that node runs as the server; its fail, sleep, ping_client and add_tool tools let a
// test bring about each situation when it needs it.
std::string sdk_server() { return (mcp_fixtures() / "sdk_server.mjs").string(); }

// No server x exists, so the message tells how far a call got: an argument error means it was
// refused before the server was looked up, and "not found" means the arguments passed.
TEST(ToolCalls, ArgumentChecksComeFirst) {
  ToolsWorld world;
  for (const auto& bad : {nlohmann::json(nullptr), nlohmann::json::array(), nlohmann::json("x")}) {
    auto called = tool_call(world.manager, *world.database, *world.audit, "x", "t", bad, kUser, std::nullopt);
    ASSERT_FALSE(called);
    EXPECT_EQ(called.error().message(), "invalid input: the arguments are a JSON object");
  }
  // The JSON around the value, {"k":""}, takes 8 bytes, so 1048576 - 8 letters give a dump of
  // exactly 1048576 bytes, the largest size that passes.
  auto exactly = nlohmann::json{{"k", std::string(1048576 - 8, 'a')}};
  ASSERT_EQ(exactly.dump().size(), 1048576u);
  EXPECT_EQ(tool_call(world.manager, *world.database, *world.audit, "x", "t", exactly, kUser, std::nullopt).error().message(),
            "not found: MCP server x");
  // One letter more makes 1048577 bytes, the smallest size that is refused.
  exactly["k"] = std::string(1048576 - 7, 'a');
  EXPECT_EQ(tool_call(world.manager, *world.database, *world.audit, "x", "t", exactly, kUser, std::nullopt).error().message(),
            "invalid input: the arguments are 1048577 bytes; the limit is 1048576");
  // Neither a refused argument nor an unknown server leaves an audit row.
  EXPECT_TRUE(audit_details(world).empty());
}

TEST(ToolCalls, DenyAskAllowOverEverything) {
  REQUIRE_MCP_PEERS();
  // The wait is short because one plugin call below runs it out in full; the later request must be
  // answered within the same 800 ms.
  ToolsWorld world({.approval_wait = std::chrono::milliseconds(800)});
  auto id = world.save_stdio("Everything", mcp_bin("mcp-server-everything"), {"stdio"}).record.id;

  // A user's call with no rule is approved without a dialog, and starts the server.
  auto echo = tool_call(world.manager, *world.database, *world.audit, id, "echo", {{"message", "hi"}}, kUser, std::nullopt);
  ASSERT_TRUE(echo) << echo.error().message();
  nlohmann::ordered_json answer = *echo;
  EXPECT_EQ(answer["outcome"], "approved");
  EXPECT_EQ(answer["verdict"].dump(), R"({"decision":"ask","rule":null})");
  EXPECT_EQ(answer["result"]["content"][0]["text"], "Echo: hi");
  EXPECT_EQ(answer["error"], nullptr);
  EXPECT_EQ(world.events.named("tool-approval"), 0u);

  // This call writes the audit row with index 1, which the row checks at the end pass over.
  auto image = tool_call(world.manager, *world.database, *world.audit, id, "get-tiny-image", nlohmann::json::object(), kUser, std::nullopt);
  ASSERT_TRUE(image);
  bool has_image = false;
  for (const auto& item : image->result->content) has_image = has_image || item.value("type", "") == "image";
  EXPECT_TRUE(has_image);

  // Tool names are matched by case, so Echo is not echo. The failed lookup leaves no audit row:
  // the six rows at the end belong to the echo, the image, the unanswered, the approved, the
  // remembered and the denied call.
  auto missing = tool_call(world.manager, *world.database, *world.audit, id, "Echo", nlohmann::json::object(), kUser, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "not found: Everything has no tool named Echo");

  // A plugin's call waits for the user: the exact event, then no answer in time.
  auto waited = tool_call(world.manager, *world.database, *world.audit, id, "echo", {{"message", "p"}}, kPlugin, std::nullopt);
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->outcome, "refused");
  EXPECT_EQ(waited->error, "Nobody answered the approval request in time.");
  // Each match overwrites the one before, so the newest approval event is the one checked.
  std::optional<nlohmann::json> payload;
  for (const auto& event : world.events.events()) {
    if (event.name == "tool-approval") payload = event.payload;
  }
  ASSERT_TRUE(payload);
  EXPECT_EQ((*payload)["id"], 1);
  EXPECT_EQ((*payload)["server"], id);
  EXPECT_EQ((*payload)["serverName"], "Everything");
  EXPECT_EQ((*payload)["fullName"], "mcp__everything__echo");
  // The arguments travel as text indented by two spaces, not as a JSON object, so the comparison
  // is with a string.
  EXPECT_EQ((*payload)["arguments"], "{\n  \"message\": \"p\"\n}");
  EXPECT_EQ((*payload)["argumentsCut"], false);
  EXPECT_EQ((*payload)["requestedBy"], "the plugin acme (command run)");
  // Running out of time closes the request as an answer would: one closed event goes out, and a
  // late answer to id 1 is turned down.
  EXPECT_EQ(world.events.count("tool-approval-closed", {{"id", 1}}), 1u);
  EXPECT_EQ(approval_answer(world.manager, 1, {true, false}).error().message(),
            "This request was already answered or has expired.");

  // Allowed with remember: the rule is stored, and the next call needs no dialog.
  auto allowed = std::async(std::launch::async, [&] {
    return tool_call(world.manager, *world.database, *world.audit, id, "echo", {{"message", "p"}}, kPlugin, std::nullopt);
  });
  // An answer given before the request is pending would find nothing to answer. This is the second
  // request in this world, hence id 2.
  ASSERT_TRUE(wait_until([&] { return world.pending_approvals() == 1; }));
  // The two flags are allow and remember. Repeating the answer fails, since a request is settled
  // once.
  ASSERT_TRUE(approval_answer(world.manager, 2, {true, true}));
  EXPECT_FALSE(approval_answer(world.manager, 2, {true, true}));
  EXPECT_EQ(allowed.get()->outcome, "approved");
  // "allowed" means that a rule let the call through, so the verdict names it; "approved" is for a
  // verdict of "ask" that was then let through.
  auto remembered = tool_call(world.manager, *world.database, *world.audit, id, "echo", {{"message", "q"}}, kPlugin, std::nullopt);
  EXPECT_EQ(remembered->outcome, "allowed");
  EXPECT_EQ(remembered->verdict.rule, "mcp__everything__echo");

  // A wildcard deny wins, even over a longer allow.
  ASSERT_TRUE(rule_set(*world.manager, *world.database, "mcp__everything__*", ToolDecision::Deny));
  // The rule stops the call, so its duration is 0. The keys go in as b, a and the audit row shows
  // [a,b], because nlohmann::json keeps object keys sorted.
  auto denied = tool_call(world.manager, *world.database, *world.audit, id, "echo", {{"b", 1}, {"a", 2}}, kUser, std::nullopt);
  EXPECT_EQ(denied->outcome, "denied");
  EXPECT_EQ(denied->error, "Denied by the rule mcp__everything__*.");
  EXPECT_EQ(denied->duration_ms, 0u);

  auto details = audit_details(world);
  ASSERT_EQ(details.size(), 6u);
  // The time taken differs between runs, so rows of calls that ran are compared up to "ok in ";
  // rows of calls that were stopped have no time and are compared whole.
  EXPECT_TRUE(details[0].starts_with("user approved; rule none (default ask); arguments [message]; ok in "));
  EXPECT_EQ(details[2], "plugin:acme refused; rule none (default ask); arguments [message]; no answer in time");
  EXPECT_TRUE(details[3].starts_with("plugin:acme approved; rule none (default ask); arguments [message]; ok in "));
  EXPECT_TRUE(details[4].starts_with("plugin:acme allowed; rule mcp__everything__echo; arguments [message]; ok in "));
  EXPECT_EQ(details[5], "user denied; rule mcp__everything__*; arguments [a,b]");
  // No argument value reaches the database file.
  world.database.reset();
  world.manager->set_sink(nullptr);
  // The write-ahead log is searched too, since SQLite in WAL mode can hold recent changes there
  // that are not yet in the main file.
  auto bytes = testing::file_bytes_of((world.folder / "zuvo.db").string()) +
               testing::file_bytes_of((world.folder / "zuvo.db-wal").string());
  // The first text is the server's answer, the second an argument value with its JSON quotes.
  EXPECT_EQ(bytes.find("Echo: hi"), std::string::npos);
  EXPECT_EQ(bytes.find("\"hi\""), std::string::npos);
}

TEST(ToolCalls, ToolErrorsTimeOutsAndCancellation) {
  REQUIRE_MCP_PEERS();
  ToolsWorld world;
  auto id = world.save({.name = "Sdk", .transport = "stdio", .command = "node", .args = {sdk_server(), "stdio"},
                        .timeout_ms = 1000})
                .record.id;
  // A failure reported by the tool itself is still a result: is_error is set inside it, while the
  // call's own error stays empty.
  auto flagged = tool_call(world.manager, *world.database, *world.audit, id, "fail", nlohmann::json::object(), kUser, std::nullopt);
  ASSERT_TRUE(flagged) << flagged.error().message();
  EXPECT_EQ(flagged->outcome, "approved");
  EXPECT_TRUE(flagged->result->is_error);
  EXPECT_FALSE(flagged->error);

  // The sleep of 5000 ms overruns the server's limit of 1000 ms. The time-out is not an error of
  // tool_call: it returns a value whose error is set and whose result is empty.
  auto slow = tool_call(world.manager, *world.database, *world.audit, id, "sleep", {{"ms", 5000}}, kUser, std::nullopt);
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->error, "no answer within 1 s");
  EXPECT_FALSE(slow->result);
  EXPECT_GE(slow->duration_ms, 1000u);
  // The server itself received the cancellation.
  EXPECT_TRUE(wait_until([&] {
    auto log = world.manager->log_of(id);
    return std::any_of(log.begin(), log.end(), [](const auto& l) { return l.starts_with("cancelled "); });
  }));
  auto details = audit_details(world);
  ASSERT_EQ(details.size(), 2u);
  // The audit log keeps the two kinds apart: a result flagged by the tool is a "tool error", a
  // call without an answer has "failed".
  EXPECT_TRUE(details[0].find("; tool error in ") != std::string::npos) << details[0];
  EXPECT_TRUE(details[1].find("; failed in ") != std::string::npos && details[1].ends_with(": no answer within 1 s"));

  // A server ping is answered, and a changed tool list is read again.
  auto ping = tool_call(world.manager, *world.database, *world.audit, id, "ping_client", nlohmann::json::object(), kUser, std::nullopt);
  ASSERT_TRUE(ping);
  EXPECT_FALSE(ping->error);
  // Taken before add_tool runs, so the checks hold for any number of tools the script starts with.
  auto before = world.manager->view({.id = id}).tool_count;
  ASSERT_TRUE(tool_call(world.manager, *world.database, *world.audit, id, "add_tool", {{"name", "fresh"}}, kUser, std::nullopt));
  // The list is read again because of the server's notification, which need not be done when the
  // call returns, so the new count is polled for.
  EXPECT_TRUE(wait_until([&] { return world.manager->view({.id = id}).tool_count == before + 1; }));
  EXPECT_TRUE(wait_until([&] {
    auto log = world.manager->log_of(id);
    return std::find(log.begin(), log.end(), "[zuvo] the tool list changed: " + std::to_string(before + 1) + " tools") !=
           log.end();
  }));
}

// Each change comes after a call has read the record and the rules, so a call that kept them
// would act on what the database no longer holds: the old name, the old time limit, a rule taken
// back, a disabled or removed server started again.
TEST(ToolCalls, ACallAfterAChangeActsOnTheChange) {
  REQUIRE_MCP_PEERS();
  ToolsWorld world;
  ServerInput input{.name = "Sdk", .transport = "stdio", .command = "node", .args = {sdk_server(), "stdio"}};
  const auto id = world.save(input).record.id;
  input.id = id;
  // A wildcard over the server's tools, built from its id; the expected deny texts repeat it as
  // the rule's name.
  const auto everything = tool_full_name(id, "*");
  // Flattens a call into one string for the table: "fails: " and the message if tool_call returned
  // an error, otherwise the outcome and the call's error, with "ok" for none.
  auto outcome_of = [&](const std::string& tool, nlohmann::json arguments) -> std::string {
    auto called = tool_call(world.manager, *world.database, *world.audit, id, tool, std::move(arguments), kUser, std::nullopt);
    if (!called) return "fails: " + called.error().message();
    return called->outcome + ": " + called->error.value_or("ok");
  };
  auto running = [&] { return world.manager->view({.id = id}).status == ServerStatus::Running; };
  // The steps run in order on one server and build on each other: the name Renamed and the limit
  // of 1000 ms carry over from the steps that set them, so a step cannot be moved or run alone.
  struct Step {
    std::string change;
    std::function<void()> make;
    std::string tool;
    nlohmann::json arguments;
    std::string outcome;
  };
  // The renamed step asks for an unknown tool because that error shows the server's current name.
  // The shorter limit needs a sleep of 3000 ms to overrun 1000 ms; the other sleeps take 0 ms, so
  // only the change itself can alter their outcome.
  const Step steps[] = {
      {"none", [] {}, "sleep", {{"ms", 0}}, "approved: ok"},
      {"renamed", [&] { input.name = "Renamed"; world.save(input); }, "nope", nlohmann::json::object(),
       "fails: not found: Renamed has no tool named nope"},
      {"a shorter limit", [&] { input.timeout_ms = 1000; world.save(input); }, "sleep", {{"ms", 3000}},
       "approved: no answer within 1 s"},
      {"a deny rule", [&] { ASSERT_TRUE(rule_set(*world.manager, *world.database, everything, ToolDecision::Deny)); },
       "sleep", {{"ms", 0}}, "denied: Denied by the rule " + everything + "."},
      {"the rule taken back", [&] { ASSERT_TRUE(rule_set(*world.manager, *world.database, everything, std::nullopt)); },
       "sleep", {{"ms", 0}}, "approved: ok"},
      {"disabled", [&] { ASSERT_TRUE(server_enable(world.manager, *world.database, id, false)); }, "sleep", {{"ms", 0}},
       "fails: Renamed is disabled. Enable it first."},
      {"enabled", [&] { ASSERT_TRUE(server_enable(world.manager, *world.database, id, true)); }, "sleep", {{"ms", 0}},
       "approved: ok"},
      {"a deny rule again", [&] { ASSERT_TRUE(rule_set(*world.manager, *world.database, everything, ToolDecision::Deny)); },
       "sleep", {{"ms", 0}}, "denied: Denied by the rule " + everything + "."},
      // The server's rules go with it: saved again under the same id, it is asked for as new.
      {"removed and saved again",
       [&] {
         ASSERT_TRUE(server_remove(world.manager, *world.database, id));
         // Without an id the save makes a new server, and under the name Sdk it gets the old id
         // again. The limit of 1000 ms stays in input, which a sleep of 0 ms does not reach.
         input.id.reset();
         input.name = "Sdk";
         ASSERT_EQ(world.save(input).record.id, id);
       },
       "sleep", {{"ms", 0}}, "approved: ok"},
      {"removed", [&] { ASSERT_TRUE(server_remove(world.manager, *world.database, id)); }, "sleep", {{"ms", 0}},
       "fails: not found: MCP server " + id},
  };
  for (const auto& step : steps) {
    // A failed ASSERT inside a change returns from that lambda only, so the outcome is still
    // checked and the later steps still run.
    step.make();
    EXPECT_EQ(outcome_of(step.tool, step.arguments), step.outcome) << "after the change: " << step.change;
    // The server was running before each of these two changes, so this shows both that the change
    // stopped it and that the call did not start it again.
    if (step.change == "disabled" || step.change == "removed") {
      EXPECT_FALSE(running()) << step.change;
    }
  }
  EXPECT_EQ(server_enable(world.manager, *world.database, id, true).error().message(), "not found: MCP server " + id);
}

TEST(ToolApprovals, TwoWaitAtOnceAndCutsAreMarked) {
  // No server is needed, as the requests are made directly with ids of the test's own. If an
  // ASSERT returns early, the futures' destructors block until their requests end, which the 5 s
  // limit bounds.
  ToolsWorld world({.approval_wait = std::chrono::seconds(5)});
  auto request = [&](std::uint64_t id, std::string arguments) {
    // The id and the arguments are copied because the parameters are gone once request returns;
    // world can be a reference, as it is declared before the futures and outlives them.
    return std::async(std::launch::async, [&world, id, arguments] {
      return approval_request(world.manager, {.id = id, .server = "s", .tool = "t", .arguments = arguments});
    });
  };
  auto first = request(1, std::string(9000, 'a'));
  auto second = request(2, "{}");
  ASSERT_TRUE(wait_until([&] { return world.pending_approvals() == 2; }));
  // The later request is answered first, to show that an answer reaches the request with its id
  // and leaves the other one waiting.
  ASSERT_TRUE(approval_answer(world.manager, 2, {false, false}));
  EXPECT_EQ(second.get()->allow, false);
  EXPECT_EQ(world.pending_approvals(), 1u);
  ASSERT_TRUE(approval_answer(world.manager, 1, {true, false}));
  EXPECT_TRUE(first.get()->allow);
  for (const auto& event : world.events.events()) {
    if (event.name != "tool-approval" || event.payload["id"] != 1) continue;
    // Of the 9000 bytes the shown text keeps 8000 and is marked as cut; the count and the whole
    // text still give 9000.
    EXPECT_EQ(event.payload["arguments"].get<std::string>().size(), 8000u);
    EXPECT_EQ(event.payload["argumentsCut"], true);
    EXPECT_EQ(event.payload["argumentsBytes"], 9000);
    EXPECT_EQ(event.payload["argumentsWhole"].get<std::string>().size(), 9000u);
  }
  EXPECT_EQ(approval_arguments_text({{"b", {1, 2}}, {"a", "x"}}), "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    2\n  ]\n}");
}

}  // namespace
}  // namespace zuvo::tools
