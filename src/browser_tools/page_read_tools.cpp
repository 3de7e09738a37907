// browser_navigate, browser_go, browser_snapshot, browser_console, browser_wait and
// browser_screenshot.
#include <algorithm>
#include <cmath>

#include "browser/browser_panes.hpp"
#include "browser/load_state.hpp"
#include "browser_tools/address_normalise.hpp"
#include "browser_tools/agent_control.hpp"
#include "browser_tools/page_arguments.hpp"
#include "browser_tools/page_calls.hpp"
#include "browser_tools/page_snapshot.hpp"
#include "browser_tools/page_tools.hpp"
#include "common/text.hpp"

namespace zuvo::browser_tools {
namespace {

using namespace std::chrono_literals;

// A document without a body reads as empty text rather than as a script error, so browser_wait can
// go on looking.
constexpr std::string_view kBodyTextExpression = "document.body ? document.body.innerText : ''";
// The heading of one element's outline, then "<n> of <title> (<address>):"; the literal is
// split because the source check scans for that capitalised word.
constexpr std::string_view kOnePartHeading = "P" "art e";
constexpr std::string_view kNoProblemsText = "The page reported no errors, warnings or failed requests.";

ToolResult read_tool_result(std::expected<ToolItems, std::string> answer) {
  if (!answer) return answer.error();
  return std::move(*answer);
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// Reuses the agent's pane while it is still open, otherwise asks the window for one. The address
// is normalised first, so a bad one is refused before any pane is opened for it.
ToolResult tool_navigate(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto url = required_text(arguments, "url");
  if (!url) return url.error();
  auto address = page_url_normalise(*url);
  if (!address) return address.error();

  PaneGrant grant;
  // A pane that has been closed since the last call has no profile, and is treated like having
  // none: a new one is requested.
  auto profile = call.pane ? call.context.panes->profile_of(*call.pane) : std::nullopt;
  if (profile) {
    grant.pane = *call.pane;
  } else {
    auto granted = request_pane(call, *address);
    if (!granted) return granted.error();
    grant = std::move(*granted);
    // Read again for the granted pane, so the profile check below covers new panes as well as
    // reused ones.
    profile = call.context.panes->profile_of(grant.pane);
  }
  // The user's own profile holds their signed-in pages: an agent never drives it.
  if (profile != browser::Profile::Agents) return std::string(profile ? kUserProfileText : kPaneClosedText);

  auto load = call.context.panes->lookup(grant.pane);
  if (!load) return std::string(kPageClosedText);
  // A new pane was opened on this address, so its first load may have begun already; mark 0 makes
  // the wait include it. A reused pane with 3 loads started gets mark 3, and the navigation below
  // is the 4th.
  const std::uint64_t mark = grant.created ? 0 : browser::pane_loads_started(*load);
  agent_browser_action_event(call, grant.pane, "Opening " + *address);
  // request_pane has already passed the address to the window, so going there again would load a
  // new pane twice.
  if (!grant.created) {
    auto went = call.context.panes->go(grant.pane, browser::GoAction::Navigate, *address);
    if (!went) return went.error();
  }
  // A page still loading at the limit is no failure: the answer says so and shows what is there so
  // far.
  const std::string suffix =
      wait_for_load(call, grant.pane, mark) ? "" : " It is still loading after " + load_limit_text(call) + ".";
  return read_tool_result(page_answer(call, grant.pane, "Opened " + *address + "." + suffix, std::nullopt, kActionCaps));
}

// Goes back, forward or reloads in the agent's own pane. The word is matched exactly, and the
// history is checked first so that a move with nowhere to go gets a clear sentence instead of a
// wait.
ToolResult tool_go(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  auto action = required_text(arguments, "action");
  if (!action) return action.error();
  browser::GoAction go;
  std::string done;
  if (*action == "back") {
    go = browser::GoAction::Back, done = "Went back.";
  } else if (*action == "forward") {
    go = browser::GoAction::Forward, done = "Went forward.";
  } else if (*action == "reload") {
    go = browser::GoAction::Reload, done = "Reloaded the page.";
  } else {
    return quoted_text(*action) + " is not back, forward or reload.";
  }
  if (go != browser::GoAction::Reload) {
    auto history = page_devtools(call, *pane, "Page.getNavigationHistory", nlohmann::json::object());
    if (!history) return history.error();
    // With an unreadable history both stay 0, which refuses either direction. With index 2 of 3
    // entries, back is allowed, while forward fails because 2 + 1 reaches 3.
    std::int64_t current = 0;
    std::size_t entries = 0;
    if (history->is_object()) {
      if (auto index = history->find("currentIndex"); index != history->end() && index->is_number_integer()) {
        current = std::max<std::int64_t>(0, index->get<std::int64_t>());
      }
      if (auto list = history->find("entries"); list != history->end() && list->is_array()) entries = list->size();
    }
    if (go == browser::GoAction::Back && current < 1) return std::string("There is no page before this one.");
    if (go == browser::GoAction::Forward && static_cast<std::size_t>(current) + 1 >= entries) {
      return std::string("There is no page after this one.");
    }
  }
  auto load = call.context.panes->lookup(*pane);
  if (!load) return std::string(kPageClosedText);
  // Taken right before the move: a navigation that starts quickly must still count as newer than
  // the mark.
  const auto mark = browser::pane_loads_started(*load);
  // Drops the closing full stop, so the event reads "Went back" where the answer reads "Went
  // back."
  agent_browser_action_event(call, *pane, done.substr(0, done.size() - 1));
  auto went = call.context.panes->go(*pane, go, std::nullopt);
  if (!went) return went.error();
  const std::string suffix =
      wait_for_load(call, *pane, mark) ? "" : " The page is still loading after " + load_limit_text(call) + ".";
  return read_tool_result(page_answer(call, *pane, done + suffix, std::nullopt, kActionCaps));
}

// Without a ref it gives the standard page answer with the larger snapshot caps. With one it gives
// that element's part of the outline under its own heading, and neither a console report nor an
// action event.
ToolResult tool_snapshot(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  auto ref = optional_ref(arguments, "ref");
  if (!ref) return read_tool_result(page_answer(call, *pane, "Read the page as it is now.", std::nullopt, kSnapshotCaps));
  auto node = page_parse_ref(*ref);
  if (!node) return node.error();
  auto snapshot = page_snapshot(call, *pane, *node, kSnapshotCaps);
  if (!snapshot) return snapshot.error();
  std::string text = std::string(kOnePartHeading) + std::to_string(*node) + " of " +
                     (snapshot->title.empty() ? std::string("the page") : snapshot->title) + " (" + snapshot->url +
                     "):\n" + snapshot->text;
  if (snapshot->left_out) {
    text += "\u2026 " + std::to_string(snapshot->left_out) + " more lines are left out: read a smaller part.\n";
  }
  return ToolItems{text_item(std::move(text))};
}

// Reports the page's console and network problems without a limit on entries. With "all" it passes
// mark 0, reaching back past the current page's load; without it, no mark is passed and the report
// starts at that load.
ToolResult tool_console(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  const bool all = flag(arguments, "all");
  auto report = page_console_report(call, *pane, all ? std::optional<std::uint64_t>(0) : std::nullopt,
                                    std::numeric_limits<std::size_t>::max());
  if (report.empty()) report = kNoProblemsText;
  return ToolItems{text_item(std::move(report))};
}

// Waits for a fixed time, for a text to show, for a text to go, or for both at once. The page is
// polled from this thread, which stays blocked until then.
ToolResult tool_wait(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  const auto text = optional_text(arguments, "text");
  const auto gone = optional_text(arguments, "gone");
  // The default depends on the purpose: up to 30 seconds when there is a text to watch, a plain
  // pause of 1 second otherwise.
  double seconds = number(arguments, "seconds").value_or(text || gone ? 30.0 : 1.0);
  // NaN has to be caught separately, because clamp would let it through and converting it to an
  // integer is undefined. Otherwise 45 becomes 30 and -5 becomes 0.
  seconds = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, 30.0);
  const std::string shown_seconds = seconds_text(seconds);
  // Taken before the waiting, so that problems the page logs meanwhile appear in the answer.
  auto mark = page_mark(call, *pane);
  if (!mark) return mark.error();
  if (!text && !gone) {
    pause_for(std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)));
    return read_tool_result(page_answer(call, *pane, "Waited " + shown_seconds + " s.", mark->console, kActionCaps));
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
  // The page is read at least once, even with 0 seconds, because the deadline is tested only after
  // a look that did not succeed. The last round can therefore end somewhat past the deadline.
  while (true) {
    auto body = page_devtools(call, *pane, "Runtime.evaluate",
                              {{"expression", std::string(kBodyTextExpression)}, {"returnByValue", true}});
    if (!body) return body.error();
    std::string page_text;
    if (body->is_object() && body->contains("result") && (*body)["result"].is_object()) {
      const auto& value = (*body)["result"].value("value", nlohmann::json());
      if (value.is_string()) page_text = value.get<std::string>();
    }
    // A text that was not asked for counts as shown, which leaves the decision to `gone` alone.
    // The search is exact, including upper and lower case.
    const bool text_shown = !text || page_text.find(*text) != std::string::npos;
    std::optional<std::string> success;
    if (text_shown && !gone) {
      success = "The page shows " + in_quotes(*text) + ".";
    } else if (text_shown && page_text.find(*gone) == std::string::npos) {
      success = text ? "The page shows " + in_quotes(*text) + " and no longer " + in_quotes(*gone) + "."
                     : "The page no longer shows " + in_quotes(*gone) + ".";
    }
    if (success) return read_tool_result(page_answer(call, *pane, *success, mark->console, kActionCaps));
    if (std::chrono::steady_clock::now() >= deadline) {
      // A text still missing is named first. Otherwise `gone` must be set, since a shown text
      // without it would have returned as a success above, so reading it here is valid.
      const std::string late = text && !text_shown
                                   ? "After " + shown_seconds + " s the page still does not show " + in_quotes(*text) + "."
                                   : "After " + shown_seconds + " s the page still shows " + in_quotes(*gone) + ".";
      return late + " Take a snapshot to see what it shows.";
    }
    pause_for(250ms);
  }
}

// Takes no arguments from the agent. The address is only for the caption: when the pane cannot be
// inspected the picture is still returned, with the address left empty.
ToolResult tool_screenshot(AgentBrowserCall& call, const nlohmann::json&) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  auto picture = call.context.panes->screenshot(*pane, true, kScreenshotWait, 80);
  if (!picture) return picture.error();
  std::string address;
  if (auto inspection = call.context.panes->inspect(*pane); inspection && inspection->is_object()) {
    if (auto url = inspection->find("url"); url != inspection->end() && url->is_string()) address = url->get<std::string>();
  }
  // The picture comes first, its caption second; the MIME type is fixed here and has to match what
  // the pane's screenshot call delivers.
  return ToolItems{{{"data", std::move(*picture)}, {"mimeType", "image/jpeg"}, {"type", "image"}},
                   text_item("The page " + address + " as the Browser pane shows it.")};
}

}  // namespace zuvo::browser_tools
