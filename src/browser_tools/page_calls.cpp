/*
 * Sends DevTools commands to a browser pane and waits for the page loads that an action sets off.
 * A caller takes page_mark before acting and hands its numbers to page_wait_load and
 * page_console_report afterwards, so that earlier loads and messages can be told from new ones.
 * Failures come back as text, not as exceptions.
 */
#include "browser_tools/page_calls.hpp"

#include <thread>

#include "browser/browser_panes.hpp"
#include "browser/load_state.hpp"
#include "browser/page_log.hpp"
#include "browser_tools/agent_control.hpp"
#include "browser_tools/page_arguments.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::browser_tools {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kParamsChars = 300;
constexpr std::string_view kLateMark = "did not answer in time";

}  // namespace

void pause_for(std::chrono::milliseconds length) { std::this_thread::sleep_for(length); }

// The order matters. A failure that already speaks of an open dialog is kept as it is, one that
// contains kLateMark is replaced by kDialogText, and only the rest get the method and the start of
// the parameters added.
std::string devtools_failure_text(std::string_view failure, std::string_view method, const nlohmann::json& params) {
  if (failure.starts_with(browser::kDialogOpenText)) return std::string(failure);
  if (failure.find(kLateMark) != std::string_view::npos) return std::string(kDialogText);
  // The replace handler is needed because dump throws on invalid UTF-8 by default, which would
  // lose the failure being reported.
  return std::string(failure) + " (DevTools " + std::string(method) + " " +
         first_chars(params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kParamsChars) + ")";
}

PageValue page_devtools(const AgentBrowserCall& call, const std::string& pane, std::string_view method,
                        const nlohmann::json& params, std::chrono::milliseconds wait) {
  auto answer = call.context.panes->devtools(pane, method, params, wait);
  if (!answer.ok) return std::unexpected(devtools_failure_text(answer.text, method, params));
  // A blank answer is a success without data and becomes JSON null; the parser would throw on it.
  if (is_blank(answer.text)) return nlohmann::json();
  try {
    return nlohmann::json::parse(answer.text);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(devtools_failure_text(error.what(), method, params));
  }
}

bool page_pane_open(const AgentBrowserCall& call, const std::string& pane) { return call.context.panes->exists(pane); }

bool page_pane_for_agents(const AgentBrowserCall& call, const std::string& pane) {
  return call.context.panes->profile_of(pane) == browser::Profile::Agents;
}

// Both answers are dropped, so a pane that refuses either command causes no error here.
void page_enable_dom(const AgentBrowserCall& call, const std::string& pane) {
  (void)page_devtools(call, pane, "DOM.enable", nlohmann::json::object());
  (void)page_devtools(call, pane, "Overlay.enable", nlohmann::json::object());
}

// Must run before the action: a load that starts before the mark is taken is already counted and
// will not be waited for.
std::expected<PageMark, std::string> page_mark(const AgentBrowserCall& call, const std::string& pane) {
  const auto console = call.context.panes->page_log()->last_id();
  auto load = call.context.panes->lookup(pane);
  if (!load) return std::unexpected(std::string(kPageClosedText));
  return PageMark{console, browser::pane_loads_started(*load)};
}

// The pause at the end comes on success and on failure alike; a pane that is gone gives false.
bool wait_for_load(const AgentBrowserCall& call, const std::string& pane, std::uint64_t mark) {
  auto load = call.context.panes->lookup(pane);
  const bool loaded =
      load && browser::pane_wait_loaded_since(*load, mark, std::chrono::steady_clock::now() + call.context.control->load_limit);
  pause_for(250ms);
  return loaded;
}

std::string load_limit_text(const AgentBrowserCall& call) {
  // Converting to fractional seconds keeps parts of a second: 2500 ms is printed as "2.5 s".
  const std::chrono::duration<double> limit = call.context.control->load_limit;
  return seconds_text(limit.count()) + " s";
}

// The first pause gives the action time to start a load. If the count was 3 and is still 3, no
// load began and the text is empty; at 4 the new load is waited for. The message begins with a
// blank so that it can follow another sentence.
std::string page_wait_load(const AgentBrowserCall& call, const std::string& pane, std::uint64_t loads) {
  pause_for(150ms);
  auto load = call.context.panes->lookup(pane);
  if (!load || browser::pane_loads_started(*load) <= loads) {
    pause_for(250ms);
    return {};
  }
  if (wait_for_load(call, pane, loads)) return {};
  return " The page it opened is still loading after " + load_limit_text(call) + ".";
}

std::string page_console_report(const AgentBrowserCall& call, const std::string& pane,
                                std::optional<std::uint64_t> mark, std::size_t limit) {
  return call.context.panes->page_log()->console_report(pane, mark, limit);
}

}  // namespace zuvo::browser_tools
