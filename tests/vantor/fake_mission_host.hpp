// A mission host that starts no agent: it records every start, message and stop, and answers as
// told, so engine steps can be driven and their agents' events played by hand.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "vantor/mission_host.hpp"

namespace zuvo::testing {

class FakeMissionHost final : public vantor::MissionHost {
 public:
  FakeMissionHost(db::SharedDatabase database, std::filesystem::path data_dir, std::filesystem::path root)
      : database_(std::move(database)), data_dir_(std::move(data_dir)), root_(std::move(root)) {}

  struct Started {
    vantor::ChatStart start;
    vantor::LineHandler handler;
    std::uint32_t session_id;
  };

  db::SharedDatabase db() override { return database_; }
  std::filesystem::path data_dir() override { return data_dir_; }
  // An empty root stands for no open workspace.
  std::optional<std::filesystem::path> workspace_root() override {
    return root_.empty() ? std::nullopt : std::optional(root_);
  }

  bool workspace_trusted() override { return trusted; }

  Result<vantor::ChatStarted> start_chat(const vantor::ChatStart& start, vantor::LineHandler handler) override {
    std::lock_guard lock(mutex_);
    if (start_error) return fail(*start_error);
    auto id = ++last_session_;
    starts.push_back({start, std::move(handler), id});
    running.insert(id);
    return vantor::ChatStarted{conversation, id};
  }

  Status send_chat(std::uint32_t session_id, const std::string& text) override {
    std::lock_guard lock(mutex_);
    if (send_error) return fail(*send_error);
    if (!running.contains(session_id)) return fail(CommandError::terminal("no agent session " + std::to_string(session_id)));
    sent.emplace_back(session_id, text);
    return {};
  }

  void stop_chat(std::uint32_t session_id, std::string_view stopped_by) override {
    std::lock_guard lock(mutex_);
    stopped.push_back(session_id);
    stopped_why[session_id] = std::string(stopped_by);
    running.erase(session_id);
  }

  bool chat_info(std::uint32_t session_id) override {
    std::lock_guard lock(mutex_);
    return running.contains(session_id);
  }

  // Set by the test before the call it concerns.
  std::optional<CommandError> start_error;
  std::optional<std::string> conversation;
  std::optional<CommandError> send_error;
  bool trusted = true;

  std::vector<Started> starts;
  std::vector<std::pair<std::uint32_t, std::string>> sent;
  std::vector<std::uint32_t> stopped;
  std::map<std::uint32_t, std::string> stopped_why;
  std::set<std::uint32_t> running;

 private:
  std::mutex mutex_;
  db::SharedDatabase database_;
  std::filesystem::path data_dir_;
  std::filesystem::path root_;
  std::uint32_t last_session_ = 100;
};

}  // namespace zuvo::testing
