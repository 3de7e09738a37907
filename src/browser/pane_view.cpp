// A pane's pixels and input: the viewport follows the placement, the screencast runs while the
// pane is live, is held while it is covered (the last frame stays on the canvas) and stops while
// hidden; input from the canvas goes back through Input.dispatch*.
#include <chrono>
#include <cmath>
#include <map>

#include "browser/browser_core.hpp"
#include "common/base64.hpp"

namespace zuvo::browser {

namespace {

// Long enough for the frames a change makes to follow the acknowledgement, short enough that the
// picture a late acknowledgement missed shows without a visible wait.
constexpr std::chrono::milliseconds kCastQuietTime{200};
// Restarts in a row without a frame, each waiting twice as long as the one before: a loaded machine
// may take seconds for a new page's first frame, and a page that gives none (no compositing) is not
// asked forever (about 12 s in all).
constexpr int kQuietRestarts = 6;

// Modifiers as DevTools numbers them: Alt 1, Ctrl 2, Meta 4, Shift 8.
int modifiers_of(const nlohmann::json& event) {
  int value = event.value("modifiers", 0);
  return value & 15;
}

std::optional<nlohmann::json> mouse_params(const nlohmann::json& event) {
  static const std::map<std::string, std::string> kTypes = {
      {"down", "mousePressed"}, {"up", "mouseReleased"}, {"move", "mouseMoved"}};
  auto type = kTypes.find(event.value("action", std::string()));
  if (type == kTypes.end() || !event.value("x", nlohmann::json()).is_number() || !event.value("y", nlohmann::json()).is_number()) {
    return std::nullopt;
  }
  std::string button = event.value("button", std::string("none"));
  if (button != "left" && button != "middle" && button != "right" && button != "back" && button != "forward") button = "none";
  return nlohmann::json{{"type", type->second},
                        {"x", event["x"].get<double>()},
                        {"y", event["y"].get<double>()},
                        {"button", button},
                        {"buttons", event.value("buttons", 0)},
                        {"clickCount", event.value("clickCount", 0)},
                        {"modifiers", modifiers_of(event)}};
}

std::optional<nlohmann::json> key_params(const nlohmann::json& event) {
  std::string action = event.value("action", std::string());
  if (action != "down" && action != "up") return std::nullopt;
  std::string text = event.value("text", std::string());
  nlohmann::json params = {{"type", action == "up" ? "keyUp" : (text.empty() ? "rawKeyDown" : "keyDown")},
                           {"key", event.value("key", std::string())},
                           {"code", event.value("code", std::string())},
                           {"windowsVirtualKeyCode", event.value("keyCode", 0)},
                           {"nativeVirtualKeyCode", event.value("keyCode", 0)},
                           {"modifiers", modifiers_of(event)}};
  if (action == "down" && !text.empty()) {
    params["text"] = text;
    params["unmodifiedText"] = text;
  }
  if (event.value("repeat", false)) params["autoRepeat"] = true;
  if (int location = event.value("location", 0); location > 0) params["location"] = location;
  return params;
}

}  // namespace

bool Core::place(Pane& pane, const Placement& at) {
  const Placement before = pane.at;
  pane.at = at;
  const bool visible = at.mode != PlacementMode::Hidden && at.width > 0 && at.height > 0;
  if (!visible) {
    if (pane.cast != Cast::Off) call_pane(pane, "Page.stopScreencast", nlohmann::json::object());
    pane.cast = Cast::Off;
    pane.held_acks.clear();
    pane.quiet_check.cancel();
    return false;
  }
  if (at.width != before.width || at.height != before.height || at.scale != before.scale || pane.cast == Cast::Off) {
    // The page lays out in CSS pixels: device pixels over the scale, drawn at that scale.
    call_pane(pane, "Emulation.setDeviceMetricsOverride",
              {{"width", std::max(1, static_cast<int>(std::lround(at.width / at.scale)))},
               {"height", std::max(1, static_cast<int>(std::lround(at.height / at.scale)))},
               {"deviceScaleFactor", at.scale},
               {"mobile", false}});
  }
  if (pane.cast == Cast::Off || pane.cast_width != at.width || pane.cast_height != at.height) {
    // A cast started again over a running one at a new size may stay silent: it is stopped first.
    if (pane.cast != Cast::Off) call_pane(pane, "Page.stopScreencast", nlohmann::json::object());
    pane.cast_width = at.width;
    pane.cast_height = at.height;
    start_cast(pane);
  }
  pane.cast = at.mode == PlacementMode::Live ? Cast::Live : Cast::Held;
  if (pane.cast == Cast::Live) frame_drawn(pane, pane.frames_drawn);
  return false;
}

// A new cast starts with a frame of the current picture, and Chromium forgets the frames it
// still counted as unacknowledged. Now and then that first frame never comes (seen after a resize
// while frames were on their way): the quiet check starts it again, a few times at most.
void Core::start_cast(Pane& pane) {
  pane.held_acks.clear();
  call_pane(pane, "Page.startScreencast",
            {{"format", "jpeg"}, {"quality", 85}, {"maxWidth", pane.cast_width}, {"maxHeight", pane.cast_height}, {"everyNthFrame", 1}});
  watch_quiet(pane);
}

void Core::frame_arrived(Pane& pane, const nlohmann::json& params) {
  if (!params.is_object()) return;
  std::int64_t number = params.value("sessionId", std::int64_t{0});
  auto data = base64_decode_strict(params.value("data", std::string()));
  if (!data || pane.cast == Cast::Off) {
    call_pane(pane, "Page.screencastFrameAck", {{"sessionId", number}});
    return;
  }
  const auto& meta = params.value("metadata", nlohmann::json::object());
  nlohmann::json header = {{"frame", pane.frames_sent + 1},
                           {"width", pane.cast_width},
                           {"height", pane.cast_height},
                           {"scale", pane.at.scale},
                           {"scrollY", meta.value("scrollOffsetY", 0.0)}};
  std::string head = header.dump();
  std::string message(4, '\0');
  for (int i = 0; i < 4; ++i) message[i] = static_cast<char>((head.size() >> (24 - 8 * i)) & 0xff);
  message += head;
  message += *data;
  pane.frames.send_bytes(message);
  ++pane.frames_sent;
  pane.held_acks.push_back(number);
  pane.quiet_check.cancel();
  pane.quiet_restarts = 0;
  if (release_acks(pane) > 1) watch_quiet(pane);
}

void Core::frame_drawn(Pane& pane, std::uint64_t frame) {
  pane.frames_drawn = std::max(pane.frames_drawn, frame);
  if (release_acks(pane) > 0) watch_quiet(pane);
}

// A new document is drawn on a new frame host, and Chromium now and then loses its frames while
// the cast moves over to it (seen under load: frames before the commit, none after, the page
// loaded and still). A commit arms the quiet check, as a start does: a page that gives no frame
// soon after it is started again.
void Core::document_changed(Pane& pane) {
  if (pane.cast != Cast::Live) return;
  pane.quiet_restarts = 0;
  watch_quiet(pane);
}

// The next frame is asked for only once the page has drawn the one before the newest, so a slow
// page slows the cast instead of piling frames up. Returns how many frames were acknowledged.
std::size_t Core::release_acks(Pane& pane) {
  if (pane.held_acks.empty() || pane.cast != Cast::Live || pane.frames_drawn + 1 < pane.frames_sent) return 0;
  for (auto number : pane.held_acks) call_pane(pane, "Page.screencastFrameAck", {{"sessionId", number}});
  const std::size_t released = pane.held_acks.size();
  pane.held_acks.clear();
  return released;
}

// An acknowledgement that was held comes late: meanwhile Chromium may have paused the cast and
// dropped the frames of whatever changed on the page, and it sends the next frame only when the
// page changes again. A page that went still meanwhile would stay on an old picture. So when no
// frame follows within a short quiet time, the cast is started again, which sends the current
// picture. Only a start, a held acknowledgement or a new document arms this: a cast that keeps
// up, or a still page, costs nothing.
void Core::watch_quiet(Pane& pane) {
  pane.quiet_check = owner.post_after(kCastQuietTime * (1 << pane.quiet_restarts), [weak = weak_from_this(), id = pane.id, sent = pane.frames_sent] {
    if (auto core = weak.lock()) core->cast_quiet(id, sent);
  });
}

void Core::cast_quiet(const std::string& id, std::uint64_t frames_then) {
  auto* pane = find(id);
  if (!pane || pane->cast != Cast::Live || pane->frames_sent != frames_then || pane->quiet_restarts >= kQuietRestarts) return;
  ++pane->quiet_restarts;
  call_pane(*pane, "Page.stopScreencast", nlohmann::json::object());
  start_cast(*pane);
}

void Core::input(Pane& pane, const nlohmann::json& events) {
  if (!events.is_array()) return;
  for (const auto& event : events) {
    // A member of the wrong type drops its event; it must never end the owner thread.
    try {
      input_event(pane, event);
    } catch (const nlohmann::json::exception&) {
    }
  }
}

void Core::input_event(Pane& pane, const nlohmann::json& event) {
  {
    if (!event.is_object()) return;
    std::string type = event.value("type", std::string());
    if (type == "mouse") {
      if (auto params = mouse_params(event)) call_pane(pane, "Input.dispatchMouseEvent", *params);
    } else if (type == "wheel") {
      call_pane(pane, "Input.dispatchMouseEvent",
                {{"type", "mouseWheel"},
                 {"x", event.value("x", 0.0)},
                 {"y", event.value("y", 0.0)},
                 {"deltaX", event.value("deltaX", 0.0)},
                 {"deltaY", event.value("deltaY", 0.0)},
                 {"modifiers", modifiers_of(event)}});
    } else if (type == "key") {
      if (hand_key(pane, event)) return;
      if (auto params = key_params(event)) call_pane(pane, "Input.dispatchKeyEvent", *params);
    } else if (type == "compose") {
      std::string text = event.value("text", std::string());
      int end = static_cast<int>(text.size());
      call_pane(pane, "Input.imeSetComposition",
                {{"text", text}, {"selectionStart", event.value("selectionStart", end)}, {"selectionEnd", event.value("selectionEnd", end)}});
    } else if (type == "commit" || type == "paste") {
      call_pane(pane, "Input.insertText", {{"text", event.value("text", std::string())}});
    } else if (type == "drawn") {
      frame_drawn(pane, event.value("frame", std::uint64_t{0}));
    } else if (type == "dialog" && pane.dialog_open) {
      nlohmann::json params = {{"accept", event.value("accept", false)}};
      if (event.contains("text") && event["text"].is_string()) params["promptText"] = event["text"];
      call_pane(pane, "Page.handleJavaScriptDialog", params);
    } else if (type == "auth" && pane.auth_request) {
      // The pane's answer to an HTTP authentication prompt: credentials, or none to cancel.
      nlohmann::json response = {{"response", "CancelAuth"}};
      if (!event.value("cancel", false)) {
        response = {{"response", "ProvideCredentials"},
                    {"username", event.value("username", std::string())},
                    {"password", event.value("password", std::string())}};
      }
      call_pane(pane, "Fetch.continueWithAuth", {{"requestId", *pane.auth_request}, {"authChallengeResponse", response}});
      pane.auth_request.reset();
      emit_browser(pane.id, "auth-closed");
    } else if (type == "files") {
      // The answer to a file input, chosen in the window's open dialog.
      nlohmann::json files = nlohmann::json::array();
      if (event.contains("files") && event["files"].is_array()) {
        for (const auto& file : event["files"]) {
          if (file.is_string()) files.push_back(file);
        }
      }
      call_pane(pane, "DOM.setFileInputFiles", {{"files", files}, {"backendNodeId", event.value("backendNodeId", 0)}});
    } else if (type == "copy") {
      // Headless has no system clipboard: the selection comes back as a "copy" event's text.
      std::string id = pane.id;
      call_pane(pane, "Runtime.evaluate", {{"expression", "String(window.getSelection())"}, {"returnByValue", true}},
                [this, id](DevToolsAnswer answer) {
                  if (!answer.ok) return;
                  auto result = nlohmann::json::parse(answer.text, nullptr, false);
                  if (!result.is_object() || !result.contains("result")) return;
                  auto value = result["result"].value("value", nlohmann::json());
                  if (value.is_string() && !value.get<std::string>().empty()) emit_browser(id, "copy", {{"text", value}});
                });
    }
  }
}

}  // namespace zuvo::browser
