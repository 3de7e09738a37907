// DevTools events become the panes' "browser-event"s and load counters.
//
// The load counters, as settled against Chromium 156: every main-frame navigation to another
// document, whatever its end, raises Page.frameStartedLoading once (a 302 chain included, which
// Chromium follows inside the one load) and Page.frameStoppedLoading once: after the page's load
// event, after a 204 answer or a download (both end the navigation with ERR_ABORTED and leave the
// old document), and after the error page of a dead port. A start counts one navigation; a stop
// finishes every started one, as the completion of the current navigation closes older ones. A
// navigation inside the document (a #hash change, pushState, history back within it) raises no
// loading events, only Page.navigatedWithinDocument, and counts as started and finished at once.
#include <algorithm>
#include <utility>

#include "browser/browser_core.hpp"
#include "browser/web_address.hpp"
#include "common/text.hpp"

namespace zuvo::browser {

namespace {

constexpr std::size_t kDialogMessageChars = 200;

std::string text_at(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void Core::browser_event(Profile profile, std::uint64_t generation, DevToolsEvent event) {
  auto& browser = slot(profile);
  if (browser.generation != generation) return;
  if (!event.session.empty()) {
    auto it = by_session.find(event.session);
    if (it == by_session.end()) return;
    if (auto* record = find(it->second)) pane_event(*record, event);
    return;
  }
  const auto& params = event.params;
  if (event.method == "Target.attachedToTarget") {
    const auto& info = params.is_object() ? params.value("targetInfo", nlohmann::json::object()) : nlohmann::json::object();
    std::string target = text_at(info, "targetId");
    std::string session = text_at(params, "sessionId");
    std::string opener = text_at(info, "openerId");
    bool from_pane = false;
    for (const auto& [id, record] : panes) from_pane = from_pane || (!opener.empty() && record.target == opener);
    if (from_pane) {
      // A pop-up of a pane: no pane ever gets a second page; Page.windowOpen told the front end.
      call(profile, "", "Target.closeTarget", {{"targetId", target}}, nullptr);
      return;
    }
    browser.attached[target] = session;
    target_attached(profile, target, session);
    return;
  }
  if (event.method == "Target.targetInfoChanged") {
    const auto& info = params.is_object() ? params.value("targetInfo", nlohmann::json::object()) : nlohmann::json::object();
    std::string target = text_at(info, "targetId");
    for (auto& [id, record] : panes) {
      if (record.target != target || record.profile != profile) continue;
      std::string title = text_at(info, "title");
      if (title != record.title) {
        record.title = title;
        emit_browser(id, "title", {{"title", title}});
      }
    }
    return;
  }
  if (event.method == "Target.detachedFromTarget" || event.method == "Target.targetDestroyed") {
    std::string target = text_at(params, "targetId");
    if (target.empty()) target = text_at(params, "sessionId");
    browser.attached.erase(target);
  }
}

void Core::pane_event(Pane& pane, const DevToolsEvent& event) {
  const auto& params = event.params;
  const std::string& method = event.method;
  // What the page log watches; Page.frameNavigated goes on to the pane's own handling below.
  static constexpr std::string_view kLogged[] = {"Runtime.consoleAPICalled", "Runtime.exceptionThrown", "Log.entryAdded",
                                                 "Network.requestWillBeSent", "Network.responseReceived",
                                                 "Network.loadingFailed", "Network.loadingFinished", "Page.frameNavigated"};
  if (std::find(std::begin(kLogged), std::end(kLogged), method) != std::end(kLogged)) {
    if (auto preview = log->event(pane.id, method, params, std::chrono::steady_clock::now())) emit_preview(*preview);
  }
  const bool main_frame = text_at(params, "frameId") == pane.target;
  if (method == "Page.screencastFrame") {
    frame_arrived(pane, params);
  } else if (method == "Page.frameStartedNavigating" && main_frame) {
    if (is_file_address(text_at(params, "url"))) call_pane(pane, "Page.stopLoading", nlohmann::json::object());
  } else if (method == "Page.frameStartedLoading" && main_frame) {
    pane.load->start();
    emit_browser(pane.id, "loading", {{"loading", true}});
  } else if (method == "Page.frameStoppedLoading" && main_frame) {
    pane.load->finish_all();
    emit_browser(pane.id, "loading", {{"loading", false}, {"url", pane.url}});
  } else if (method == "Page.frameNavigated") {
    const auto& frame = params.is_object() ? params.value("frame", nlohmann::json::object()) : nlohmann::json::object();
    if (frame.contains("parentId")) return;
    std::string url = text_at(frame, "url") + text_at(frame, "urlFragment");
    if (is_file_address(url)) {
      // Seen anyway (a redirect, a link): it never stays.
      call_pane(pane, "Page.navigate", {{"url", "about:blank"}});
      return;
    }
    pane.url = url;
    emit_browser(pane.id, "url", {{"url", url}});
    refresh_history(pane.id);
    document_changed(pane);
  } else if (method == "Page.navigatedWithinDocument" && main_frame) {
    pane.load->same_document();
    pane.url = text_at(params, "url");
    emit_browser(pane.id, "url", {{"url", pane.url}});
    refresh_history(pane.id);
  } else if (method == "Page.windowOpen") {
    std::string url = text_at(params, "url");
    bool gesture = params.is_object() && params.value("userGesture", false);
    // The front end decides where a web address opens; anything else has nowhere to go.
    if (gesture && is_web_address(url)) {
      emit_browser(pane.id, "open", {{"url", url}});
    } else {
      emit_browser(pane.id, "blocked", {{"url", url}});
    }
  } else if (method == "Page.javascriptDialogOpening") {
    dialog_opened(pane, params);
    emit_browser(pane.id, "dialog",
                 {{"type", text_at(params, "type")},
                  {"message", text_at(params, "message")},
                  {"defaultPrompt", text_at(params, "defaultPrompt")}});
  } else if (method == "Page.javascriptDialogClosed") {
    pane.dialog_open = false;
    emit_browser(pane.id, "dialog-closed");
  } else if (method == "Fetch.requestPaused") {
    // Paused only so that an authentication challenge reaches us; it goes on at once.
    call_pane(pane, "Fetch.continueRequest", {{"requestId", text_at(params, "requestId")}});
  } else if (method == "Fetch.authRequired") {
    // One prompt at a time: a newer challenge cancels the one still shown.
    if (pane.auth_request) {
      call_pane(pane, "Fetch.continueWithAuth",
                {{"requestId", *pane.auth_request}, {"authChallengeResponse", {{"response", "CancelAuth"}}}});
    }
    pane.auth_request = text_at(params, "requestId");
    const auto& challenge = params.value("authChallenge", nlohmann::json::object());
    emit_browser(pane.id, "auth",
                 {{"url", text_at(params.value("request", nlohmann::json::object()), "url")},
                  {"origin", text_at(challenge, "origin")},
                  {"realm", text_at(challenge, "realm")},
                  {"proxy", text_at(challenge, "source") == "Proxy"}});
  } else if (method == "Page.fileChooserOpened") {
    emit_browser(pane.id, "file-chooser",
                 {{"mode", text_at(params, "mode")}, {"backendNodeId", params.value("backendNodeId", 0)}});
  }
}

void Core::dialog_opened(Pane& pane, const nlohmann::json& params) {
  pane.dialog_open = true;
  pane.dialog_text = std::string(kDialogOpenText) + " (" + text_at(params, "type") + " \"" +
                     first_chars(text_at(params, "message"), kDialogMessageChars) + "\"): the user has to close it.";
  // The page answers none of the calls waiting on it until the dialog is gone.
  auto waiting = std::exchange(pane.agent_calls, {});
  for (auto& [number, reply] : waiting) reply.send(DevToolsAnswer{false, pane.dialog_text});
}

// Right after a new document commits, Chromium may refuse the read with "Not attached to an
// active page" while the pane's frame host is being swapped (seen on about one navigation in ten
// under load, to another site or the same one); a read a moment later answers. A refused read
// dropped would leave Back and Forward as they were before the navigation.
constexpr int kHistoryAttempts = 10;
constexpr std::chrono::milliseconds kHistoryRetryGap{50};

void Core::refresh_history(const std::string& pane, int attempt) {
  auto* record = find(pane);
  if (!record) return;
  record->history_retry.cancel();
  call_pane(*record, "Page.getNavigationHistory", nlohmann::json::object(), [this, pane, attempt](DevToolsAnswer answer) {
    auto* record = find(pane);
    if (!record) return;
    if (!answer.ok) {
      if (attempt + 1 < kHistoryAttempts) {
        record->history_retry = owner.post_after(kHistoryRetryGap, [weak = weak_from_this(), pane, attempt] {
          if (auto core = weak.lock()) core->refresh_history(pane, attempt + 1);
        });
      }
      return;
    }
    auto history = nlohmann::json::parse(answer.text, nullptr, false);
    if (!history.is_object()) return;
    auto index = history.value("currentIndex", 0);
    auto count = history.contains("entries") && history["entries"].is_array() ? static_cast<int>(history["entries"].size()) : 0;
    emit_browser(pane, "history", {{"back", index > 0}, {"forward", index + 1 < count}});
  });
}

}  // namespace zuvo::browser
