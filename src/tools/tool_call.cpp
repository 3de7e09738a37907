/*
 * Runs one tool call from argument check to audited answer. The stored rules decide first, so a
 * denied call never looks up or starts a server. Otherwise the server is found running or started,
 * a plugin whose verdict is Ask waits for the user's approval, and only then is the request sent.
 * Denials, refusals and sent calls come back as a `CallAnswer` with an audit entry, while bad
 * input, a failed lookup or a failed start comes back as an error without one.
 */
#include "tools/tool_call.hpp"

#include <chrono>

#include "common/json_size.hpp"
#include "tools/approvals.hpp"
#include "tools/lifecycle.hpp"
#include "tools/mcp_wire.hpp"

namespace zuvo::tools {

namespace {

// What the audit entry and the answer share during one call. The pointers are borrowed from
// `tool_call`'s parameters and locals, so a context must not outlive that call. `verdict` starts
// null and both helpers below dereference it, so it has to be set before either is used.
struct CallContext {
  AuditWriter* audit = nullptr;
  const ToolVerdict* verdict = nullptr;
  std::string member_names;
  const Actor* actor = nullptr;
  std::string full_name;
};

// Builds a detail such as "allowed; rule none (default ask); arguments [mode,path]; ok in 12 ms".
// The suffix brings its own separator, since "refused" is also followed by plain " by the user".
void call_audit(const CallContext& context, std::string_view outcome, std::string_view suffix) {
  std::string detail = std::string(outcome) + "; rule " + context.verdict->rule.value_or("none (default ask)") +
                       "; arguments [" + context.member_names + "]" + std::string(suffix);
  std::string actor = context.actor->plugin ? "plugin:" + context.actor->plugin_id : "user";
  context.audit->add(std::move(actor), "mcp.call", context.full_name, std::move(detail));
}

// The duration is 0 because a refused call is never sent.
CallAnswer refusal_answer(const CallContext& context, std::string outcome, std::string error) {
  return {context.full_name, *context.verdict, std::move(outcome), std::nullopt, std::move(error), 0};
}

struct ListedTool {
  std::shared_ptr<McpClient> client;  // none unless the server runs
  bool listed = false;
  std::optional<McpTool> tool;  // only when asked for
};

// Takes a snapshot under `servers_mutex`. The shared pointer keeps the client alive after the lock
// is released, even if the server's entry changes meanwhile. A client with `listed` false means
// the server runs but lacks the tool, which the caller reports differently from a server that is
// not running.
ListedTool listed_tool(ToolManager& manager, const std::string& server_id, const std::string& tool_name, bool copy) {
  ListedTool out;
  std::lock_guard lock(manager.servers_mutex);
  auto found = manager.servers.find(server_id);
  if (found == manager.servers.end() || found->second.status != ServerStatus::Running) return out;
  out.client = found->second.client;
  for (const auto& listed : found->second.tools) {
    if (listed.name == tool_name) {
      out.listed = true;
      if (copy) out.tool = listed;
      break;
    }
  }
  return out;
}

}  // namespace

std::expected<Actor, std::string> actor_read(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected("invalid type: expected an actor object");
  // A missing `kind` becomes null and, like one that is not a string, ends in the unknown variant
  // error.
  auto kind = value.value("kind", nlohmann::json(nullptr));
  if (kind == "user") return Actor{};
  if (kind != "plugin") return std::unexpected("unknown variant: expected `user` or `plugin`");
  auto id = value.value("id", nlohmann::json(nullptr));
  if (!id.is_string()) return std::unexpected("missing field `id`");
  Actor actor{.plugin = true, .plugin_id = id.get<std::string>()};
  auto command = value.value("command", nlohmann::json(nullptr));
  if (command.is_string()) {
    actor.command = command.get<std::string>();
  } else if (!command.is_null()) {
    return std::unexpected("invalid type: expected a command id");
  }
  return actor;
}

// Every key is written in this order; an absent result or error becomes null instead of being left
// out.
void to_json(nlohmann::ordered_json& out, const CallAnswer& answer) {
  out = nlohmann::ordered_json::object();
  out["fullName"] = answer.full_name;
  out["verdict"] = answer.verdict;
  out["outcome"] = answer.outcome;
  out["result"] = answer.result ? nlohmann::ordered_json(*answer.result) : nlohmann::ordered_json(nullptr);
  out["error"] = answer.error ? nlohmann::ordered_json(*answer.error) : nlohmann::ordered_json(nullptr);
  out["durationMs"] = answer.duration_ms;
}

Result<CallAnswer> tool_call(const ToolManagerPtr& manager, db::Database& database, AuditWriter& audit,
                             const std::string& server_id,
                             const std::string& tool_name, nlohmann::json arguments, const Actor& actor,
                             const std::optional<std::string>& default_folder) {
  if (!arguments.is_object()) return fail(CommandError::invalid_input("the arguments are a JSON object"));
  // Arguments of exactly the limit still pass.
  auto size = json_text_size(arguments);
  if (size > kCallArgumentsMax) {
    return fail(CommandError::invalid_input("the arguments are " + std::to_string(size) + " bytes; the limit is " +
                                            std::to_string(kCallArgumentsMax)));
  }
  auto stored = manager->records.for_call(database, server_id);
  if (!stored) return fail(stored.error());
  const auto& record = stored->record;
  const auto& rules = stored->rules;
  CallContext context{.audit = &audit, .actor = &actor, .full_name = tool_full_name(server_id, tool_name)};
  auto verdict = rule_decide(context.full_name, *rules);
  context.verdict = &verdict;
  // nlohmann's objects keep their members in ascending byte order.
  for (const auto& [name, value] : arguments.items()) {
    // Names only, so argument values stay out of this list: {"path":"x","mode":1} gives
    // "mode,path".
    if (!context.member_names.empty()) context.member_names += ",";
    context.member_names += name;
  }
  if (verdict.decision == ToolDecision::Deny) {
    call_audit(context, "denied", "");
    return refusal_answer(context, "denied", "Denied by the rule " + verdict.rule.value_or("") + ".");
  }
  // Only an approval shows what the server says of its tool; other calls need to know it is listed.
  const bool asks = verdict.decision == ToolDecision::Ask && actor.plugin;
  auto found = listed_tool(*manager, server_id, tool_name, asks);
  if (!record->enabled || !found.client || found.client->closed_reason()) {
    // Also for a disabled record, whose start answers why it cannot run.
    if (auto started = server_start(manager, database, *record, default_folder); !started) return fail(started.error());
    found = listed_tool(*manager, server_id, tool_name, asks);
  }
  // The second lookup can still come back empty if the server stopped right after its start.
  if (!found.client) return fail(CommandError::conflict(record->name + " is not running."));
  if (!found.listed) return fail(CommandError::not_found(record->name + " has no tool named " + tool_name));
  // Holds a value only when `asks` is true, so it is dereferenced only inside that branch.
  const auto& tool = found.tool;

  // An Ask verdict for the user's own call counts as "approved" without a question, as only
  // plugins are asked.
  std::string outcome = verdict.decision == ToolDecision::Allow ? "allowed" : "approved";
  if (asks) {
    // The atomic counter gives concurrent calls different ids. The tool's own title wins over the
    // one in its annotations.
    ApprovalRequest request{
        .id = manager->next_approval_id.fetch_add(1),
        .server = server_id,
        .server_name = record->name,
        .tool = tool_name,
        .full_name = context.full_name,
        .title = tool->title ? tool->title : tool->annotations.title,
        .description = tool->description,
        .annotations = tool->annotations,
        .arguments = approval_arguments_text(arguments),
        .requested_by = "the plugin " + actor.plugin_id + (actor.command ? " (command " + *actor.command + ")" : ""),
    };
    auto answer = approval_request(manager, request);
    if (!answer) {
      call_audit(context, "refused", "; no answer in time");
      return refusal_answer(context, "refused", "Nobody answered the approval request in time.");
    }
    // Remembering affects later calls: this one follows `allow` either way, and its answer still
    // carries the verdict decided before the question.
    if (answer->remember) {
      // A rule that cannot be stored (a full name that is no valid pattern) leaves the call as it is.
      (void)rule_set(*manager, database, context.full_name, answer->allow ? ToolDecision::Allow : ToolDecision::Deny);
    }
    if (!answer->allow) {
      call_audit(context, "refused", " by the user");
      return refusal_answer(context, "refused", "You refused this call.");
    }
  }

  // Started after the approval and any server start, so the duration covers the request alone. The
  // arguments can be moved away here because their names and the approval text were taken earlier.
  auto began = std::chrono::steady_clock::now();
  auto called = tools_call(*found.client, tool_name, std::move(arguments), std::chrono::milliseconds(record->timeout_ms));
  auto duration = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
  // A tool that reports its own error has still answered: the result is returned and only the
  // audit says "tool error".
  if (called) {
    call_audit(context, outcome,
               "; " + std::string(called->is_error ? "tool error" : "ok") + " in " + std::to_string(duration) + " ms");
    return CallAnswer{context.full_name, verdict, outcome, std::move(*called), std::nullopt, duration};
  }
  // The request itself failed. The caller still gets an answer, with the outcome "allowed" or
  // "approved" and the failure in `error`, because the outcome tells what was decided and not how
  // the call went.
  auto text = called.error().display();
  call_audit(context, outcome, "; failed in " + std::to_string(duration) + " ms: " + text);
  return CallAnswer{context.full_name, verdict, outcome, std::nullopt, text, duration};
}

}  // namespace zuvo::tools
