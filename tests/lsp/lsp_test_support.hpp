// Language-server sessions driven through their commands: a workspace in a temporary folder, the
// events of each channel recorded, and programs of the catalogue's names that run the fake server
// of tests/fixtures/lsp.
#pragma once

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "runtime/event_hub.hpp"
#include "support/scoped_env.hpp"
#include "test_paths.hpp"
#include "workspace/trust.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::testing {

class ChannelRecorder final : public EventHub {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void channel_send(std::uint32_t channel, const nlohmann::json& message) override {
    {
      std::lock_guard lock(mutex_);
      messages_[channel].push_back(message);
    }
    changed_.notify_all();
  }
  void channel_send_bytes(std::uint32_t, std::string_view) override {}
  // The channel's messages once `done` holds for them, or what came within `limit`.
  std::vector<nlohmann::json> wait(std::uint32_t channel, const std::function<bool(const std::vector<nlohmann::json>&)>& done,
                                   std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return done(messages_[channel]); });
    return messages_[channel];
  }
  std::vector<nlohmann::json> messages(std::uint32_t channel) {
    std::lock_guard lock(mutex_);
    return messages_[channel];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint32_t, std::vector<nlohmann::json>> messages_;
};

inline bool has_exit(const std::vector<nlohmann::json>& events) {
  return !events.empty() && events.back()["event"] == "exit";
}

// The "data" of every event of `kind`, in order.
inline std::vector<std::string> event_data(const std::vector<nlohmann::json>& events, std::string_view kind) {
  std::vector<std::string> out;
  for (const auto& event : events) {
    if (event["event"] == kind) out.push_back(event["data"]);
  }
  return out;
}

inline void write_program(const std::filesystem::path& path, const std::string& script) {
  write_file(path, script);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

struct LspHarness {
  WorkspaceApp app;
  std::shared_ptr<ChannelRecorder> events = std::make_shared<ChannelRecorder>();
  TempDir dir;
  std::filesystem::path root = dir / "project";
  std::filesystem::path bin = dir / "bin";
  // Only the folders named here are searched: a developer's own servers never stand in.
  ScopedEnvVar path{"PATH", "/usr/bin:/bin"};
  ScopedEnvVar lsp_path{"ZUVO_LSP_PATH", bin.c_str()};

  LspHarness() {
    // As in the program: a write to a server that has ended fails instead of ending the process.
    ::signal(SIGPIPE, SIG_IGN);
    app.app->set_event_hub(events);
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(bin);
  }
  ~LspHarness() { lsp::lsp_stop_all(*app.state->language_servers); }

  // `program` in the search folder runs the fake server in `mode`.
  void fake(const std::string& program, const std::string& mode, const std::string& arg = "") {
    write_program(bin / program, "#!/bin/sh\nexec /usr/bin/python3 '" + ZUVO_SOURCE_DIR +
                                     "/tests/fixtures/lsp/fake_server.py' " + mode + " '" + arg + "'\n");
  }
  void open_trusted() {
    app.open({root});
    auto trusted = app.run("workspace_trust_set", {{"trusted", true}});
    ASSERT_TRUE(trusted.ok) << trusted.value.dump();
  }
  commands::Reply start(const std::string& server, std::uint32_t channel, const std::filesystem::path& folder) {
    return app.run("lsp_start", {{"serverId", server}, {"root", folder.string()},
                                 {"onEvent", "__CHANNEL__:" + std::to_string(channel)}});
  }
  // The session number of a start that must succeed.
  std::uint32_t started(const std::string& server, std::uint32_t channel) {
    auto reply = start(server, channel, root);
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.ok ? reply.value["session"].get<std::uint32_t>() : 0;
  }
  commands::Reply send(std::uint32_t session, const std::string& message) {
    return app.run("lsp_send", {{"session", session}, {"message", message}});
  }
  commands::Reply stop(std::uint32_t session) { return app.run("lsp_stop", {{"session", session}}); }
  std::vector<nlohmann::json> until_exit(std::uint32_t channel) { return events->wait(channel, has_exit); }
};

}  // namespace zuvo::testing
