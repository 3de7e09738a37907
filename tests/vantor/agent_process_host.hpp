// A mission host whose agents are real processes: the scripted fake `claude` of
// tests/fixtures/agents, started as headless sessions in the task's worktree (the planner in the
// open folder). It keeps the sessions' own registry and counts how many workers are mid-turn at once.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "../agents/chat_test_support.hpp"
#include "agents/chat_registry.hpp"
#include "agents/chat_send.hpp"
#include "agents/stream_session.hpp"
#include "git/worktree_records.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::testing {

class AgentProcessHost final : public vantor::MissionHost {
 public:
  AgentProcessHost(db::SharedDatabase database, std::filesystem::path data_dir, std::filesystem::path root)
      : database_(std::move(database)), data_dir_(std::move(data_dir)), root_(std::move(root)) {}

  ~AgentProcessHost() override {
    stop_all();
    for (const auto& session : agents::chat_sessions_list(registry_)) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (chat_info(session.id) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }

  db::SharedDatabase db() override { return database_; }
  std::filesystem::path data_dir() override { return data_dir_; }
  std::optional<std::filesystem::path> workspace_root() override { return root_; }
  bool workspace_trusted() override { return true; }

  Result<vantor::ChatStarted> start_chat(const vantor::ChatStart& start, vantor::LineHandler handler) override {
    std::filesystem::path cwd = root_;
    if (start.worktree_id) {
      auto locked = database_->lock();
      auto row = git::worktree_by_id(*locked, *start.worktree_id);
      if (!row) return fail(row.error());
      cwd = row->path;
    }
    agents::StreamSpawnSpec launch;
    launch.program = agents::testing::fake_agent("claude");
    launch.args = {"--print", "--output-format=stream-json", "--input-format=stream-json", "--verbose",
                   "--replay-user-messages", "--permission-prompt-tool=stdio"};
    if (start.resume_conversation) {
      launch.args.push_back("--resume");
      launch.args.push_back(*start.resume_conversation);
    }
    launch.cwd = cwd;
    launch.title = start.title;
    launch.agent_id = start.engine;
    launch.worktree_id = start.worktree_id;
    launch.first_task = start.first_message;
    const bool worker = start.worktree_id.has_value();
    std::uint32_t id = 0;
    {
      std::lock_guard lock(counts_->mutex);
      id = ++last_session_;
      if (worker) counts_->begin(id);
    }
    // The counts are shared: a session may deliver its last event after the host is gone.
    launch.observer = [counts = counts_, id, worker, handler = std::move(handler)](const agents::ChatEvent& event) {
      if (worker) counts->may_end(id, event);
      handler(event);
    };
    auto info = agents::stream_session_spawn(registry_, id, std::move(launch), [](agents::ChatEvent) {});
    std::lock_guard lock(counts_->mutex);
    if (!info) {
      counts_->working.erase(id);
      return fail(info.error());
    }
    if (info->pid) counts_->pids.push_back(static_cast<pid_t>(*info->pid));
    return vantor::ChatStarted{info->conversation_id, id};
  }

  Status send_chat(std::uint32_t session_id, const std::string& text) override {
    {
      std::lock_guard lock(counts_->mutex);
      counts_->begin(session_id);
    }
    agents::ChatSendFolders folders{data_dir_ / "chats" / "files", data_dir_ / "chats" / "images", std::nullopt};
    return agents::chat_send_blocking(registry_, session_id, text, {}, {}, folders);
  }

  void stop_chat(std::uint32_t session_id, std::string_view stopped_by) override {
    (void)agents::stream_session_stop(registry_, session_id, stopped_by);
  }

  bool chat_info(std::uint32_t session_id) override {
    auto info = agents::stream_session_info(registry_, session_id);
    return info && info->running;
  }

  // The program going away: every agent stopped, no engine step involved.
  void stop_all() { agents::chat_sessions_stop_all(registry_); }

  // The most workers that were in a turn at the same time.
  std::size_t most_working() {
    std::lock_guard lock(counts_->mutex);
    return counts_->most;
  }
  // Every agent process started so far.
  std::vector<pid_t> agent_pids() {
    std::lock_guard lock(counts_->mutex);
    return counts_->pids;
  }

 private:
  struct Counts {
    std::mutex mutex;
    std::set<std::uint32_t> working;  // workers between a message and its turn's end
    std::size_t most = 0;
    std::vector<pid_t> pids;

    // Under mutex.
    void begin(std::uint32_t id) {
      working.insert(id);
      most = std::max(most, working.size());
    }
    void may_end(std::uint32_t id, const agents::ChatEvent& event) {
      bool ends = std::holds_alternative<agents::ChatEvent::Exit>(event.value);
      if (const auto* message = std::get_if<agents::ChatEvent::Message>(&event.value)) {
        ends = message->data->is_object() && message->data->value("type", "") == "result";
      }
      if (!ends) return;
      std::lock_guard lock(mutex);
      working.erase(id);
    }
  };

  db::SharedDatabase database_;
  std::filesystem::path data_dir_;
  std::filesystem::path root_;
  agents::ChatRegistry registry_;
  std::uint32_t last_session_ = 0;  // under counts_->mutex
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace zuvo::testing
