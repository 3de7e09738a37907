/*
 * Lets the mission engine use the application's workspace and chat sessions through the host
 * interface. Each call reads the shared state or passes on to the agents' functions, with the same
 * chat registry behind start, send, stop and info. The session id returned by a start is what the
 * later calls take.
 */
#include "state/mission_host_app.hpp"

#include "agents/chat_registry.hpp"
#include "agents/chat_send.hpp"
#include "agents/chat_start.hpp"
#include "state/app_state.hpp"
#include "workspace/trust.hpp"

namespace zuvo {

namespace {

agents::AgentMode agent_mode(missions::AgentMode mode) {
  switch (mode) {
    case missions::AgentMode::Manual: return agents::AgentMode::Manual;
    case missions::AgentMode::EditAuto: return agents::AgentMode::EditAuto;
    case missions::AgentMode::Plan: return agents::AgentMode::Plan;
    case missions::AgentMode::Auto: return agents::AgentMode::Auto;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new mode is not mapped.
  return agents::AgentMode::Manual;
}

class AppMissionHost final : public vantor::MissionHost {
 public:
  AppMissionHost(std::weak_ptr<App> app, std::shared_ptr<AppState> state)
      : app_(std::move(app)), state_(std::move(state)) {}

  db::SharedDatabase db() override { return state_->db; }
  std::filesystem::path data_dir() override { return state_->data_dir; }

  // Only the first root is given; unavailable roots and an empty list both read as no workspace.
  std::optional<std::filesystem::path> workspace_root() override {
    auto roots = state_->workspace.roots();
    if (!roots || roots->empty()) return std::nullopt;
    return roots->front();
  }

  bool workspace_trusted() override {
    return workspace::workspace_trust(state_->workspace, *state_->db) == workspace::WorkspaceTrust::Trusted;
  }

  Result<vantor::ChatStarted> start_chat(const vantor::ChatStart& start, vantor::LineHandler handler) override {
    agents::LaunchRequest request;
    request.agent_id = start.engine;
    request.task = start.first_message;
    request.worktree_id = start.worktree_id;
    request.mission_id = start.mission_id;
    request.conversation_id = start.resume_conversation;
    // Derived from the conversation id, so the two fields cannot disagree.
    request.resume = start.resume_conversation.has_value();
    // Without a mode the request keeps its own default.
    if (start.mode) request.mode = agent_mode(*start.mode);
    agents::ChatStartExtras extras{.title = start.title, .sink = {}, .observer = std::move(handler)};
    auto info = agents::chat_session_start(launch_context(*state_), *state_->chats, request, std::move(extras));
    if (!info) return fail(info.error());
    // Announced only after a successful start, as "session-7" for id 7. If the application is
    // already gone the event is dropped, but the chat still counts as started.
    if (auto app = app_.lock()) app->emit("composer-changed", "session-" + std::to_string(info->id));
    return vantor::ChatStarted{info->conversation_id, info->id};
  }

  Status send_chat(std::uint32_t session_id, const std::string& text) override {
    auto& s = *state_;
    // Worked out at each send, so the folders follow the workspace's current roots.
    auto folders = agents::chat_send_folders(s.data_dir, s.workspace.roots());
    return agents::chat_send_blocking(*s.chats, session_id, text, {}, {}, folders);
  }

  // The interface returns nothing here, so the outcome of the stop is dropped.
  void stop_chat(std::uint32_t session_id, std::string_view stopped_by) override {
    (void)agents::stream_session_stop(*state_->chats, session_id, stopped_by);
  }

  // False both for a session that has ended and for one the registry gives no info on.
  bool chat_info(std::uint32_t session_id) override {
    auto info = agents::stream_session_info(*state_->chats, session_id);
    return info && info->running;
  }

 private:
  std::weak_ptr<App> app_;  // only for events: an engine thread never keeps the application alive
  std::shared_ptr<AppState> state_;
};

}  // namespace

// The application must not be null, since its state is fetched here.
vantor::MissionHostPtr make_app_mission_host(const std::shared_ptr<App>& app) {
  return std::make_shared<AppMissionHost>(app, app->state());
}

}  // namespace zuvo
