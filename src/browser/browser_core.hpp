// The owner thread's state of the Browser panes and the steps that run on it. Everything but
// `loads` and `owner` is touched on the owner thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/app_keys.hpp"
#include "browser/browser_panes.hpp"
#include "browser/chromium_process.hpp"
#include "browser/dropped_reporter.hpp"
#include "browser/page_log.hpp"
#include "browser/owner_thread.hpp"

namespace zuvo::browser {

using Settle = std::function<void(std::optional<std::string> failure)>;

// One profile's browser process. Each launch has a generation of its own, so that a late report
// from an ended process never touches the one that replaced it.
struct BrowserSlot {
  std::uint64_t generation = 0;
  std::unique_ptr<ChromiumProcess> process;
  bool ready = false;
  std::vector<Settle> waiting;
  std::map<std::string, std::string> attached;  // page target id -> its paused session
  std::map<std::string, std::string> opening;   // target id -> pane id, created but not attached
};

enum class Cast { Off, Live, Held };

struct Pane {
  std::string id;
  Profile profile = Profile::Default;
  std::uint64_t generation = 0;
  std::string target;
  std::string session;
  std::shared_ptr<PaneLoadState> load;
  Placement at;
  Cast cast = Cast::Off;
  int cast_width = 0;
  int cast_height = 0;
  Channel frames;
  std::uint64_t frames_sent = 0;
  std::uint64_t frames_drawn = 0;
  // The frames not yet acknowledged, acknowledged together once the page drew the one before the
  // newest. Each counts: Chromium sends nothing while three go unanswered.
  std::vector<std::int64_t> held_acks;
  DelayedWork quiet_check;  // after a start, a late acknowledgement or a new document: restarts a cast that stayed quiet
  int quiet_restarts = 0;   // since the last frame
  DelayedWork history_retry;  // a history read Chromium refused, asked again
  std::string url;
  std::string title;
  bool dialog_open = false;
  std::string dialog_text;  // what an agent's call reads while the dialog is open
  // The agents' DevTools calls still waiting for the page, by call number.
  std::map<std::uint64_t, OneShot<DevToolsAnswer>> agent_calls;
  bool focused = false;                     // the pane whose page holds the keyboard
  std::optional<std::string> auth_request;  // the paused request whose credentials the pane asks for
};

struct PendingOpen {
  std::vector<OneShot<bool>> waiters;
  bool dropped = false;
  Profile profile = Profile::Default;
};

struct Core : std::enable_shared_from_this<Core> {
  explicit Core(BrowserConfig config) : config(std::move(config)) {}

  BrowserConfig config;
  PaneLoadTable loads;
  std::shared_ptr<PageLogStore> log = std::make_shared<PageLogStore>();
  std::unique_ptr<DroppedReporter> dropped;  // from the first pane on
  OwnerThread owner;

  BrowserSlot browsers[2];
  std::map<std::string, Pane> panes;
  std::map<std::string, PendingOpen> pending;
  std::map<std::string, std::string> by_session;  // DevTools session -> pane id
  AppKeyChords chords;
  std::uint64_t generations = 0;
  std::uint64_t agent_call_numbers = 0;

  BrowserSlot& slot(Profile profile) { return browsers[profile == Profile::Agents ? 1 : 0]; }
  Pane* find(const std::string& pane);
  void emit_browser(const std::string& pane, const std::string& kind, nlohmann::json fields = nlohmann::json::object());
  // Posts `work` to the owner thread while the core lives.
  void post(std::function<void(Core&)> work);

  // A call on a profile's browser; `done` runs on the owner thread.
  void call(Profile profile, const std::string& session, std::string_view method, const nlohmann::json& params,
            DevToolsCompletion done);
  void call_pane(const Pane& pane, std::string_view method, const nlohmann::json& params, DevToolsCompletion done = nullptr);

  // Opening (browser_panes.cpp).
  void open(const std::string& pane, Profile profile, OneShot<bool> reply);
  void with_browser(Profile profile, Settle continuation);
  void launch(Profile profile);
  void settle_browser(Profile profile, std::uint64_t generation, std::optional<std::string> failure);
  void create_target(const std::string& pane, Profile profile);
  void target_attached(Profile profile, std::string target, std::string session);
  void enable_pane(const std::string& pane, const std::string& session);
  void start_log(const std::string& pane, const std::string& session, const DevToolsAnswer& tree);
  void emit_preview(const PreviewEvent& event);
  void waiters_finish(const std::string& pane, std::optional<std::string> failure);
  void remove_pane(const std::string& pane, bool close_target);
  void close(const std::string& pane);
  void browser_ended(Profile profile, std::uint64_t generation);

  // Events (pane_events.cpp).
  void browser_event(Profile profile, std::uint64_t generation, DevToolsEvent event);
  void pane_event(Pane& pane, const DevToolsEvent& event);
  void refresh_history(const std::string& pane, int attempt = 0);
  void dialog_opened(Pane& pane, const nlohmann::json& params);

  // Pixels and input (pane_view.cpp).
  bool place(Pane& pane, const Placement& at);
  void start_cast(Pane& pane);
  void frame_arrived(Pane& pane, const nlohmann::json& params);
  void frame_drawn(Pane& pane, std::uint64_t frame);
  void document_changed(Pane& pane);
  std::size_t release_acks(Pane& pane);
  void watch_quiet(Pane& pane);
  void cast_quiet(const std::string& pane, std::uint64_t frames_then);
  void input(Pane& pane, const nlohmann::json& events);
  void input_event(Pane& pane, const nlohmann::json& event);
  // Whether a key event is a chord the workbench takes; a first press of one is told to it.
  bool hand_key(Pane& pane, const nlohmann::json& event);
  // The keyboard moves to `pane` (none: out of every pane); each pane that changes says so.
  void move_focus(Pane* pane);
};


}  // namespace zuvo::browser
