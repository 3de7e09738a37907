// Tool servers: the registry and its editor, starting and stopping, their logs and tools, the
// per-tool rules, tool calls and the approvals of plugins' calls.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "tools/approvals.hpp"
#include "tools/lifecycle.hpp"
#include "tools/server_remove.hpp"
#include "tools/server_save.hpp"
#include "tools/tool_call.hpp"
#include "tools/tool_rules.hpp"

namespace zuvo::commands {

namespace {

std::optional<std::string> first_workspace_root(AppState& state) {
  // A failed lookup and an empty list both give nullopt, so starting a server or calling a tool
  // goes ahead without a root instead of failing here.
  auto roots = state.workspace.roots();
  if (!roots || roots->empty()) return std::nullopt;
  return roots->front().string();
}

Reply mcp_servers(CommandContext& ctx) {
  auto& state = ctx.state();
  std::vector<tools::ServerRecord> records;
  {
    // The connection is locked only while the records are read. The block ends before the views
    // are built from the tools state, so the database is not held during that work.
    auto connection = state.db->lock();
    records = TRY(tools::servers_list(*connection));
  }
  auto views = nlohmann::ordered_json::array();
  for (const auto& record : records) views.push_back(state.tools->view(record));
  return Reply::success(std::move(views));
}

Reply mcp_server_log(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  return Reply::success(ctx.state().tools->log_of(id));
}

Reply mcp_server_start(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto& state = ctx.state();
  auto root = first_workspace_root(state);
  return reply(tools::server_start(state.tools, *state.db, id, root));
}

Reply mcp_server_stop(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  tools::server_stop(ctx.state().tools, id);
  return Reply::success();
}

Reply mcp_server_enable(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto enabled = ctx.arg<bool>("enabled");
  auto& state = ctx.state();
  return reply(tools::server_enable(state.tools, *state.db, id, enabled));
}

Reply mcp_server_save(CommandContext& ctx) {
  auto input = tools::server_input_read(ctx.arg<nlohmann::json>("input"));
  // Input that can't be read fails as an argument, before server_save is called; the dereference
  // below relies on that.
  if (!input) ctx.fail_arg("input", input.error());
  auto& state = ctx.state();
  return reply(tools::server_save(state.tools, *state.db, *input));
}

Reply mcp_server_remove(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto& state = ctx.state();
  return reply(tools::server_remove(state.tools, *state.db, id));
}

Reply mcp_tools(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto& state = ctx.state();
  // The rules and the tools are copied in two separate blocks, so the database lock and
  // servers_mutex are never held together here and no lock order between them arises.
  std::vector<tools::ToolRule> rules;
  {
    auto connection = state.db->lock();
    rules = TRY(tools::tool_rules_list(*connection));
  }
  std::vector<tools::McpTool> listed_tools;
  {
    // The mutex guards the map while the entry is found and its tools are copied; the loop below
    // then works on the copy without the lock. An id not in the map leaves the list empty, and the
    // answer is [] and not an error.
    std::lock_guard lock(state.tools->servers_mutex);
    auto found = state.tools->servers.find(id);
    if (found != state.tools->servers.end()) listed_tools = found->second.tools;
  }
  auto entries = nlohmann::ordered_json::array();
  for (const auto& tool : listed_tools) {
    // The same full name is shown to the caller and matched against the rules, so the verdict
    // belongs to exactly the name displayed.
    auto full_name = tools::tool_full_name(id, tool.name);
    nlohmann::ordered_json entry;
    entry["server"] = id;
    entry["name"] = tool.name;
    entry["fullName"] = full_name;
    entry["title"] = tool.title ? nlohmann::ordered_json(*tool.title) : nlohmann::ordered_json(nullptr);
    entry["description"] = tool.description ? nlohmann::ordered_json(*tool.description) : nlohmann::ordered_json(nullptr);
    // The schema goes through text to become an ordered_json value; its keys keep the order in
    // which dump writes them.
    entry["inputSchema"] = nlohmann::ordered_json::parse(tool.input_schema.dump());
    entry["outputSchema"] =
        tool.output_schema ? nlohmann::ordered_json::parse(tool.output_schema->dump()) : nlohmann::ordered_json(nullptr);
    entry["annotations"] = tool.annotations;
    // The verdict comes from the copy of the rules read above, so a rule changed in the meantime
    // shows up only at the next call.
    entry["verdict"] = tools::rule_decide(full_name, rules);
    entries.push_back(std::move(entry));
  }
  return Reply::success(std::move(entries));
}

Reply tool_rules(CommandContext& ctx) {
  // The named connection keeps the lock until the function returns, so it also covers the
  // conversion of the rules to JSON.
  auto connection = ctx.state().db->lock();
  return reply(tools::tool_rules_list(*connection));
}

Reply tool_rule_set(CommandContext& ctx) {
  auto pattern = ctx.arg<std::string>("pattern");
  auto word = ctx.optional_arg<std::string>("decision");
  std::optional<tools::ToolDecision> decision;
  if (word) {
    decision = tools::decision_from_word(*word);
    // An absent decision is passed to rule_set as nullopt, so an unknown word must be refused
    // here; otherwise a misspelled "alow" would look the same as no decision at all.
    if (!decision) ctx.fail_arg("decision", "unknown variant `" + *word + "`, expected one of `allow`, `ask`, `deny`");
  }
  auto& state = ctx.state();
  return reply(tools::rule_set(*state.tools, *state.db, pattern, decision));
}

Reply mcp_call(CommandContext& ctx) {
  auto server = ctx.arg<std::string>("server");
  auto tool = ctx.arg<std::string>("tool");
  // Missing arguments become JSON null, so tool_call gets a value in either case.
  auto arguments = ctx.optional_arg<nlohmann::json>("arguments").value_or(nullptr);
  auto actor = tools::actor_read(ctx.arg<nlohmann::json>("actor"));
  if (!actor) ctx.fail_arg("actor", actor.error());
  auto& state = ctx.state();
  // The audit log is dereferenced in the call below. Without one the command answers an error, and
  // the tool is not called.
  if (!state.audit) return Reply::error(CommandError::internal("the audit log is not open"));
  auto root = first_workspace_root(state);
  return reply(tools::tool_call(state.tools, *state.db, *state.audit, server, tool, std::move(arguments), *actor, root));
}

Reply tool_approval_answer(CommandContext& ctx) {
  auto id = ctx.arg<std::uint64_t>("id");
  auto answer = ctx.arg<nlohmann::json>("answer");
  // The order of the tests matters: operator[] throws on a value that is not an object, and on an
  // object it would insert a null for a missing key. So {"allow": true} is refused at the test for
  // "remember".
  if (!answer.is_object() || !answer.contains("allow") || !answer["allow"].is_boolean() ||
      !answer.contains("remember") || !answer["remember"].is_boolean()) {
    ctx.fail_arg("answer", "expected {\"allow\": boolean, \"remember\": boolean}");
  }
  // The braces fill the answer by position, allow first and remember second; swapping them would
  // compile just as well.
  return reply(tools::approval_answer(ctx.state().tools, id,
                                      {answer["allow"].get<bool>(), answer["remember"].get<bool>()}));
}

}  // namespace

std::span<const Binding> tool_commands() {
  // Static storage keeps the span valid for the caller after this function returns.
  static const Binding bindings[] = {
      {"mcp_call", mcp_call},
      {"mcp_server_enable", mcp_server_enable},
      {"mcp_server_log", mcp_server_log},
      {"mcp_server_remove", mcp_server_remove},
      {"mcp_server_save", mcp_server_save},
      {"mcp_server_start", mcp_server_start},
      {"mcp_server_stop", mcp_server_stop},
      {"mcp_servers", mcp_servers},
      {"mcp_tools", mcp_tools},
      {"tool_approval_answer", tool_approval_answer},
      {"tool_rule_set", tool_rule_set},
      {"tool_rules", tool_rules},
  };
  return bindings;
}

}  // namespace zuvo::commands
