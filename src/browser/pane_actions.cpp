// The callers' steps that act on one pane: placing, navigation, focus, pictures, typing, frames,
// input and the agents' DevTools calls.
#include "browser/browser_core.hpp"
#include "browser/capture_params.hpp"
#include "browser/web_address.hpp"

namespace zuvo::browser {

namespace {

// `enter` marks the row whose press carries text: it goes out as "keyDown" with "\r", the other
// rows as "rawKeyDown" without text.
struct KeyRow {
  std::string_view name;
  int code;
  bool enter;
};

// Each name is sent as both the `key` and the `code` of the event, so a row works only for keys
// where DevTools uses one word for the two; a letter would not fit, as "a" has the code "KeyA".
constexpr KeyRow kKeys[] = {
    {"Enter", 13, true}, {"Tab", 9, false}, {"Escape", 27, false}, {"ArrowUp", 38, false}, {"ArrowDown", 40, false}};

// A success answer must read as JSON; its content is not used.
std::optional<std::string> answer_failure(const DevToolsAnswer& answer) {
  // The text of a failed answer is itself the error message, so it is passed on unparsed.
  if (!answer.ok) return answer.text;
  try {
    // An empty or cut-off text throws here, and the parser's message becomes the failure.
    auto parsed = nlohmann::json::parse(answer.text);
    (void)parsed;
  } catch (const nlohmann::json::exception& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// The agents' calls that the browser answers itself, with or without a dialog on the page.
bool answered_without_page(std::string_view method) { return method == "Page.getNavigationHistory"; }

// Looks the pane up on the owner thread and runs `step` there. The step has to send the reply
// itself, at once or from a later callback, or the caller waits until `wait` runs out. The record
// reference is good only while the step runs; a callback that comes later must find the pane again
// by id. The bool sent is dropped, only an error reaches the caller.
template <typename Step>
Outcome pane_step(Core& core, const std::string& pane, Step step, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
  auto answer = on_window_thread<bool>(
      core.owner,
      [&core, pane, step = std::move(step)](const OneShot<bool>& reply) {
        auto* record = core.find(pane);
        if (!record) {
          reply.send(std::unexpected(std::string(kNoPageText)));
          return;
        }
        step(*record, reply);
      },
      wait);
  if (!answer) return std::unexpected(answer.error());
  return {};
}

// A missing pane gives the same keys with neutral values, so a reader can take any field without
// testing `exists` first.
nlohmann::json inspection_of(const Pane* record) {
  if (!record) {
    return {{"exists", false}, {"drawn", false}, {"page_visible", false}, {"x", 0}, {"y", 0},
            {"width", 0}, {"height", 0}, {"zoom", 0.0}, {"focused", false}, {"url", ""}};
  }
  // Drawn means the canvas shows the live page; a covered pane keeps its page visible to
  // itself, as a covered window did.
  return {{"exists", true},
          {"drawn", record->at.mode == PlacementMode::Live},
          {"page_visible", record->at.mode != PlacementMode::Hidden},
          {"x", record->at.x},
          {"y", record->at.y},
          {"width", std::max(1, record->at.width)},
          {"height", std::max(1, record->at.height)},
          {"zoom", 1.0},
          {"focused", record->focused},
          {"url", record->url}};
}

}  // namespace

// Hands back the bool of Core::place, which pane_step would drop, and so does its own lookup of
// the pane.
std::expected<bool, std::string> BrowserPanes::place(const std::string& pane, const Placement& at) {
  auto answer = on_window_thread<bool>(core_->owner, [core = core_.get(), pane, at](const OneShot<bool>& reply) {
    auto* record = core->find(pane);
    if (!record) {
      reply.send(std::unexpected(std::string(kNoPageText)));
      return;
    }
    reply.send(core->place(*record, at));
  });
  return answer;
}

// Success means the command was handed to the page, not that anything loaded: the reply goes out
// without waiting for DevTools. How the load went shows in the pane's "loading" and "url" events.
// `url` matters for Navigate alone.
Outcome BrowserPanes::go(const std::string& pane, GoAction action, const std::optional<std::string>& url) {
  return pane_step(*core_, pane, [core = core_.get(), action, url](Pane& record, const OneShot<bool>& reply) {
    switch (action) {
      case GoAction::Navigate:
        // A missing address and one that is not a web address get the same error. The return skips
        // the success reply at the end, so one reply is sent.
        if (!url || !is_web_address(*url)) {
          reply.send(std::unexpected(std::string(kOnlyWebText)));
          return;
        }
        core->call_pane(record, "Page.navigate", {{"url", *url}});
        break;
      case GoAction::Back:
      case GoAction::Forward: {
        // History moves by entry id; a move past either end does nothing, as in the page.
        std::string id = record.id;
        int step = action == GoAction::Back ? -1 : 1;
        // The answer comes after this step has returned, so the callback holds the pane's id and
        // looks the record up again; the pane may be gone by then.
        core->call_pane(record, "Page.getNavigationHistory", nlohmann::json::object(), [core, id, step](DevToolsAnswer answer) {
          auto* pane = core->find(id);
          if (!answer.ok || !pane) return;
          // Parsing without exceptions gives a discarded value for bad text, which the object test
          // below turns away.
          auto history = nlohmann::json::parse(answer.text, nullptr, false);
          if (!history.is_object() || !history.contains("entries")) return;
          int index = history.value("currentIndex", 0) + step;
          // With 3 entries and currentIndex 2, Forward gives 3 and stops here, while Back gives 1
          // and goes to the id of entries[1].
          if (index < 0 || index >= static_cast<int>(history["entries"].size())) return;
          core->call_pane(*pane, "Page.navigateToHistoryEntry", {{"entryId", history["entries"][index].value("id", 0)}});
        });
        break;
      }
      case GoAction::Reload:
        core->call_pane(record, "Page.reload", nlohmann::json::object());
        break;
      case GoAction::Stop:
        core->call_pane(record, "Page.stopLoading", nlohmann::json::object());
        break;
    }
    reply.send(true);
  });
}

// An unknown pane gives an error before move_focus runs, so the focus stays where it was. No pane
// at all takes the focus from whichever pane has it.
Outcome BrowserPanes::focus(const std::optional<std::string>& pane) {
  // The pane's canvas holds the keyboard in the front end; the page is told it has the focus.
  if (!pane) {
    auto cleared = on_window_thread<bool>(core_->owner, [core = core_.get()](const OneShot<bool>& reply) {
      core->move_focus(nullptr);
      reply.send(true);
    });
    if (!cleared) return std::unexpected(cleared.error());
    return {};
  }
  return pane_step(*core_, *pane, [core = core_.get()](Pane& record, const OneShot<bool>& reply) {
    core->move_focus(&record);
    core->call_pane(record, "Emulation.setFocusEmulationEnabled", {{"enabled", true}});
    reply.send(true);
  });
}

// Returns the picture as the base64 text DevTools sent, not decoded. `quality` counts only with
// `still`, which takes a JPEG of the viewport.
std::expected<std::string, std::string> BrowserPanes::screenshot(const std::string& pane, bool still,
                                                                 std::chrono::milliseconds wait, int quality) {
  auto answer = on_window_thread<DevToolsAnswer>(
      core_->owner,
      [core = core_.get(), pane, still, quality](const OneShot<DevToolsAnswer>& reply) {
        auto* record = core->find(pane);
        if (!record) {
          reply.send(DevToolsAnswer{false, std::string(kNoPageText)});
          return;
        }
        // The pane's view at its scale; the page itself is never zoomed apart from that scale.
        nlohmann::json params = still ? nlohmann::json{{"format", "jpeg"}, {"quality", quality}, {"fromSurface", true}, {"captureBeyondViewport", false}}
                                      : capture_params(record->at.width, record->at.height, record->at.scale, 1.0);
        core->call_pane(*record, "Page.captureScreenshot", params, [reply](DevToolsAnswer result) { reply.send(std::move(result)); });
      },
      wait);
  // Two layers can fail: the hand-over to the owner thread, and then the answer, for a missing
  // pane or a refused capture.
  if (!answer) return std::unexpected(answer.error());
  if (!answer->ok) return std::unexpected(answer->text);
  nlohmann::json result;
  try {
    result = nlohmann::json::parse(answer->text);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  // The object test has to come first, as value() throws on anything else; a missing "data" reads
  // as null and fails the string test.
  if (!result.is_object() || !result.value("data", nlohmann::json()).is_string()) {
    return std::unexpected(std::string("the page gave no picture"));
  }
  return result["data"].get<std::string>();
}

// A missing pane is no error here but an answer with `exists` false.
std::expected<nlohmann::json, std::string> BrowserPanes::inspect(const std::string& pane) {
  return on_window_thread<nlohmann::json>(core_->owner, [core = core_.get(), pane](const OneShot<nlohmann::json>& reply) {
    reply.send(inspection_of(core->find(pane)));
  });
}

// Replies only after the page has answered, so the default 5 seconds cover the page's work too.
Outcome BrowserPanes::insert_text(const std::string& pane, const std::string& text) {
  return pane_step(*core_, pane, [core = core_.get(), text](Pane& record, const OneShot<bool>& reply) {
    core->call_pane(record, "Input.insertText", {{"text", text}}, [reply](DevToolsAnswer answer) {
      if (auto failure = answer_failure(answer)) {
        reply.send(std::unexpected(*failure));
      } else {
        reply.send(true);
      }
    });
  });
}

// Names must match the table exactly, case included; others are refused before the owner thread is
// involved. "Tab" sends rawKeyDown and then keyUp, both with code 9. Two round trips share the one
// wait of 10 seconds.
Outcome BrowserPanes::press_key(const std::string& pane, const std::string& key) {
  const KeyRow* row = nullptr;
  for (const auto& candidate : kKeys) {
    if (candidate.name == key) row = &candidate;
  }
  if (!row) return std::unexpected(key + " is not a key voice commands press");
  nlohmann::json down = {{"type", row->enter ? "keyDown" : "rawKeyDown"},
                         {"key", key},
                         {"code", key},
                         {"windowsVirtualKeyCode", row->code},
                         {"nativeVirtualKeyCode", row->code}};
  // The carriage return makes the press also enter a character, which is what a text field or form
  // acts on.
  if (row->enter) down["text"] = "\r";
  nlohmann::json up = {{"type", "keyUp"}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", row->code}, {"nativeVirtualKeyCode", row->code}};
  // The up event follows the down event's answer on the owner thread itself, so a caller that
  // gave up waiting never leaves the key held down in the page.
  return pane_step(
      *core_, pane,
      [core = core_.get(), down, up](Pane& record, const OneShot<bool>& reply) {
        std::string id = record.id;
        core->call_pane(record, "Input.dispatchKeyEvent", down, [core, id, up, reply](DevToolsAnswer answer) {
          if (auto failure = answer_failure(answer)) {
            reply.send(std::unexpected(*failure));
            return;
          }
          // The pane can be closed between the two events, so it is looked up again before the
          // release is sent.
          auto* pane = core->find(id);
          if (!pane) {
            reply.send(std::unexpected(std::string(kNoPageText)));
            return;
          }
          core->call_pane(*pane, "Input.dispatchKeyEvent", up, [reply](DevToolsAnswer up_answer) {
            if (auto failure = answer_failure(up_answer)) {
              reply.send(std::unexpected(*failure));
            } else {
              reply.send(true);
            }
          });
        });
      },
      std::chrono::seconds(10));
}

// Both counters restart with the channel, because frame numbers are made from frames_sent and
// release_acks compares the two. An old frames_sent of 40 against 0 drawn would hold the
// acknowledgements back; an old frames_drawn would release them before the new canvas had drawn.
Outcome BrowserPanes::attach_frames(const std::string& pane, Channel frames) {
  return pane_step(*core_, pane, [frames = std::move(frames)](Pane& record, const OneShot<bool>& reply) {
    record.frames = frames;
    record.frames_sent = 0;
    record.frames_drawn = 0;
    reply.send(true);
  });
}

// Returns at once and reports nothing: events for a pane that is gone are dropped.
void BrowserPanes::input(const std::string& pane, nlohmann::json events) {
  core_->owner.post([core = core_.get(), pane, events = std::move(events)] {
    if (auto* record = core->find(pane)) core->input(*record, events);
  });
}

// Every failure comes back as an answer with `ok` false and the reason as its text. While a dialog
// is open, only closing it and reading the history get through.
DevToolsAnswer BrowserPanes::devtools(const std::string& pane, std::string_view method, const nlohmann::json& params,
                                      std::chrono::milliseconds wait) {
  auto answer = on_window_thread<DevToolsAnswer>(
      core_->owner,
      [core = core_.get(), pane, method = std::string(method), params](const OneShot<DevToolsAnswer>& reply) {
        auto* record = core->find(pane);
        if (!record) {
          reply.send(DevToolsAnswer{false, std::string(kNoPageText)});
          return;
        }
        // Has to stand before the dialog_open test, which would otherwise refuse the very call
        // that closes the dialog.
        if (method == "Page.handleJavaScriptDialog") {
          // Answered by the browser, not the page; once it is done no dialog holds the page.
          core->call_pane(*record, method, params, [core, pane, reply](DevToolsAnswer answer) {
            auto* record = core->find(pane);
            // Cleared without waiting for the closed event, so the agent's next call is not
            // refused.
            if (record && answer.ok) record->dialog_open = false;
            reply.send(std::move(answer));
          });
          return;
        }
        if (!answered_without_page(method)) {
          if (record->dialog_open) {
            reply.send(DevToolsAnswer{false, record->dialog_text});
            return;
          }
          const auto number = ++core->agent_call_numbers;
          // Registered before the call goes out, so that dialog_opened can answer it if a dialog
          // blocks the page. The page may still answer afterwards, so the same reply can be sent
          // twice and OneShot has to bear that.
          record->agent_calls.emplace(number, reply);
          core->call_pane(*record, method, params, [core, pane, number, reply](DevToolsAnswer answer) {
            // Does nothing when dialog_opened has already emptied the map.
            if (auto* record = core->find(pane)) record->agent_calls.erase(number);
            reply.send(std::move(answer));
          });
          return;
        }
        core->call_pane(*record, method, params, [reply](DevToolsAnswer answer) { reply.send(std::move(answer)); });
      },
      wait);
  if (!answer) return {false, answer.error()};
  return *answer;
}

}  // namespace zuvo::browser
