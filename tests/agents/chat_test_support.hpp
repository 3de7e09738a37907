// Headless sessions against the fake `claude` and `codex` of tests/fixtures/agents: a private
// folder with the script, log and pid files, an event recorder to use as sink or observer, and
// waits with room for a loaded machine.
#pragma once

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agents/chat_registry.hpp"
#include "agents/codex_session.hpp"
#include "agents/stream_session.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "test_paths.hpp"

namespace zuvo::agents::testing {

namespace fs = std::filesystem;
using nlohmann::json;
using zuvo::testing::ScopedEnvVar;

inline fs::path fake_agent(const char* name) { return fs::path(ZUVO_SOURCE_DIR) / "tests/fixtures/agents/bin" / name; }

// Every event a session delivers, in order, as the JSON the chat view receives. Its sinks share
// the record, so an event that comes after the test's end still lands somewhere alive.
class EventLog {
 public:
  ChatSink sink() {
    return [state = state_](ChatEvent event) { state->add(to_json(event).dump()); };
  }
  ChatObserver observer() {
    return [state = state_](const ChatEvent& event) { state->add(to_json(event).dump()); };
  }
  void add(std::string line) { state_->add(std::move(line)); }
  std::vector<std::string> lines() {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
  }
  // Waits until a delivered event contains `text`; false after the limit.
  bool wait_for(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] {
      for (const auto& line : state_->lines) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }
  std::size_t count(const std::string& text) {
    std::lock_guard lock(state_->mutex);
    std::size_t n = 0;
    for (const auto& line : state_->lines) n += line.find(text) != std::string::npos;
    return n;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    void add(std::string line) {
      std::lock_guard lock(mutex);
      lines.push_back(std::move(line));
      changed.notify_all();
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

struct ChatWorld {
  ChatWorld() { ::signal(SIGPIPE, SIG_IGN); }
  zuvo::testing::TempFolder root;
  fs::path script = root / "script.json";
  fs::path log = root / "agent-log";
  fs::path pidfile = root / "grandchild.pid";
  ScopedEnvVar script_var{"FAKE_AGENT_SCRIPT", script.c_str()};
  ScopedEnvVar log_var{"FAKE_AGENT_LOG", log.c_str()};
  ScopedEnvVar pid_var{"FAKE_AGENT_PIDFILE", pidfile.c_str()};
  ScopedEnvVar variant_var{"FAKE_AGENT_VARIANT", nullptr};
  ChatRegistry registry;

  void set_script(const json& turns) { std::ofstream(script) << turns.dump(); }

  // The input lines the fake logged, as JSON objects.
  std::vector<json> inputs() {
    std::vector<json> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      auto value = json::parse(line, nullptr, false);
      if (value.is_object() && value.contains("input")) out.push_back(std::move(value));
    }
    return out;
  }

  StreamSpawnSpec claude_spec() {
    StreamSpawnSpec launch;
    launch.program = fake_agent("claude");
    launch.args = {"--print",   "--output-format=stream-json", "--input-format=stream-json", "--verbose",
                 "--replay-user-messages", "--include-partial-messages", "--permission-prompt-tool=stdio"};
    launch.cwd = root.path();
    launch.title = "Claude Code";
    launch.agent_id = "claude";
    return launch;
  }

  ChatSessionInfo info(std::uint32_t id) { return stream_session_info(registry, id).value(); }

  bool wait_exited(std::uint32_t id, std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!info(id).running) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  ~ChatWorld() {
    chat_sessions_stop_all(registry);
    for (const auto& session : chat_sessions_list(registry)) wait_exited(session.id, std::chrono::seconds(30));
  }
};

}  // namespace zuvo::agents::testing
