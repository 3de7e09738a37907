// The pane browser_navigate asks the window for when the agent has none open.
#include "browser/browser_panes.hpp"
#include "browser_tools/agent_control.hpp"
#include "browser_tools/page_calls.hpp"
#include "browser_tools/page_tools.hpp"
#include "common/json_optional.hpp"

namespace zuvo::browser_tools {
namespace {

using namespace std::chrono_literals;

// Counts from the window's answer, so it comes on top of the limit for that answer.
constexpr auto kStartWait = 60s;


}  // namespace

// Asks the window for a pane, blocks until it answers, then waits for the pane's page to start.
std::expected<PaneGrant, std::string> request_pane(AgentBrowserCall& call, const std::string& address) {
  auto& control = *call.context.control;
  // The ask exists before the event goes out, so the window's answer has an id to refer to.
  auto ask = control.ask();
  if (call.context.app) {
    call.context.app->emit(kAgentBrowserEvent,
                           {{"ask", ask.id},
                            {"kind", "open"},
                            {"name", call.name},
                            {"pane", or_null<nlohmann::json>(call.pane)},
                            {"session", or_null<nlohmann::json>(call.session)},
                            {"url", address}});
  }
  auto answer = ask.receiver.wait_for(control.pane_answer_limit);
  if (!answer) {
    control.ask_drop(ask.id);
    return std::unexpected(std::string("The ZUVOFORGE window did not open a Browser pane in time."));
  }
  if (auto* refusal = std::get_if<AgentBrowserRefusal>(&*answer)) return std::unexpected(refusal->message);
  const auto& grant = std::get<AgentBrowserPaneGrant>(*answer);
  // Recorded both in the control under the agent's token and in this call, and before the wait
  // below: a pane that starts too late still belongs to the agent.
  control.set_pane(call.token, grant.pane);
  call.pane = grant.pane;
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  // Looks before testing the deadline, so a pane that is already open passes without a pause.
  while (!page_pane_open(call, grant.pane)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected(std::string("The Browser pane opened, but its page did not start in time."));
    }
    pause_for(100ms);
  }
  return PaneGrant{grant.pane, grant.created};
}

}  // namespace zuvo::browser_tools
