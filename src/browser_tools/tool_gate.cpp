/*
 * Decides whether an agent's tool call may run, runs it through the page driver and records the
 * outcome. The checks go from the setting to the agent's lock, then to its registration, and the
 * first that fails answers with a refusal before the driver is reached. AgentBrowserHost is a thin
 * layer that supplies the context and the driver.
 */
#include "browser_tools/tool_gate.hpp"

#include "browser_tools/agent_control.hpp"
#include "browser_tools/agent_registration.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "db/audit_log.hpp"

namespace zuvo::browser_tools {

namespace {

constexpr std::size_t kArgumentMaxChars = 200;
constexpr std::size_t kRefusalMaxChars = 160;
// Written in this order, whatever the order in the arguments. `text` is left out on purpose of the
// rule below: typed text is recorded only as a character count.
constexpr std::string_view kNamedArguments[] = {"url", "action", "ref", "element", "key", "direction"};

nlohmann::json text_item(std::string_view text) { return {{"text", text}, {"type", "text"}}; }

ToolCallOutcome refusal(std::string_view text) { return {{text_item(text)}, true}; }

}  // namespace

// For an agent "scout" in session 7, browser_type with ref "e42" and text "hello" gives "scout
// (session 7): type ref=e42 5 characters". Arguments that are not an object add nothing, and a
// named value that is not a string is skipped.
std::string agent_browser_audit_detail(const AgentBrowserCall& call, std::string_view tool,
                                       const nlohmann::json& arguments, const std::optional<std::string>& error) {
  while (tool.starts_with("browser_")) tool.remove_prefix(std::string_view("browser_").size());
  // The session tells an agent's rows apart from the user's own, which share the actor.
  std::string detail = call.name;
  if (call.session) detail += " (session " + std::to_string(*call.session) + ")";
  detail += ": " + std::string(tool);
  if (arguments.is_object()) {
    for (auto key : kNamedArguments) {
      auto found = arguments.find(key);
      if (found == arguments.end() || !found->is_string()) continue;
      detail += " " + std::string(key) + "=" + first_chars(found->get_ref<const std::string&>(), kArgumentMaxChars);
    }
    if (auto text = arguments.find("text"); text != arguments.end() && text->is_string()) {
      detail += " " + std::to_string(utf8_char_count(text->get_ref<const std::string&>())) + " characters";
    }
  }
  if (error) detail += " (refused: " + first_chars(*error, kRefusalMaxChars) + ")";
  return detail;
}

ToolCallOutcome agent_browser_tool_call(const BrowserToolsContext& context, const PageDriver& driver,
                                        std::string_view token, std::string_view tool,
                                        const nlohmann::json& arguments) {
  if (context.db && !agent_browser_control_enabled(*context.db)) return refusal(kControlOffText);
  auto& control = *context.control;
  auto agent_lock = control.call_lock(token);
  std::lock_guard serial(*agent_lock);
  // Looked up only once the lock is held, so a call that waited behind another sees a stop made in
  // the meantime.
  auto registration = control.registration(token);
  if (!registration) return refusal(kUnknownAgentText);
  if (registration->stopped) return refusal(kPaneTakenBackText);

  AgentBrowserCall call{context, std::string(token), registration->name, registration->engine, registration->pane,
                        registration->session};
  ToolResult result = driver(call, tool, arguments);
  // Points into `result`, so it must be used before the items are moved out at the end.
  auto* error = std::get_if<std::string>(&result);
  // `call` is read after the driver has run, so a pane the driver stored in it is the one the
  // event and the audit row name.
  if (error && call.pane) agent_browser_action_event(call, *call.pane, "Could not: " + agent_browser_summary(*error));
  // Reached by successes and driver failures alike; the refusals above return earlier and leave no
  // row.
  if (context.db) {
    audit_log_write(*context.db, kAgentBrowserAuditAction, call.pane,
                    agent_browser_audit_detail(call, tool, arguments,
                                               error ? std::optional<std::string>(*error) : std::nullopt));
  }
  if (error) return refusal(*error);
  return {std::move(std::get<ToolItems>(result)), false};
}

bool AgentBrowserHost::agent_browser_token_known(std::string_view token) {
  return context_.control->token_known(token);
}

ToolCallOutcome AgentBrowserHost::agent_browser_tool_call(std::string_view token, std::string_view tool,
                                                          const nlohmann::json& arguments) {
  // The locked application goes into a copy, so the host's own context does not come to hold it
  // and the strong reference ends with the call.
  auto context = context_;
  context.app = app_.lock();
  // The namespace is needed: unqualified, the name would find this member instead of the free
  // function.
  return browser_tools::agent_browser_tool_call(context, driver_, token, tool, arguments);
}

}  // namespace zuvo::browser_tools
