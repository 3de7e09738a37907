// The extension host driven through its commands against the fake host of
// tests/fixtures/exthost: a fake "node" that answers --version and runs the fake with the script
// file, whose first line says how the host behaves.
#pragma once

#include <signal.h>

#include "exthost/host_process.hpp"
#include "lsp/lsp_test_support.hpp"

namespace zuvo::testing {

// The events of a channel, batches taken apart, in order.
inline std::vector<nlohmann::json> flatten(const std::vector<nlohmann::json>& batches) {
  std::vector<nlohmann::json> out;
  for (const auto& batch : batches) {
    for (const auto& event : batch) out.push_back(event);
  }
  return out;
}

inline bool batches_end_with_exit(const std::vector<nlohmann::json>& batches) {
  return has_exit(flatten(batches));
}

struct HostHarness {
  WorkspaceApp app;
  std::shared_ptr<ChannelRecorder> events = std::make_shared<ChannelRecorder>();
  TempDir dir;
  std::filesystem::path node = dir / "node";
  std::filesystem::path script = dir / "host.cjs";
  ScopedEnvVar zuvo_node{"ZUVO_NODE", node.c_str()};
  ScopedEnvVar script_env{"ZUVO_EXTHOST_SCRIPT", script.c_str()};

  HostHarness() {
    ::signal(SIGPIPE, SIG_IGN);
    app.app->set_event_hub(events);
    write_program(node, "#!/bin/sh\nif [ \"$1\" = --version ]; then echo v20.11.1; exit 0; fi\nexec /usr/bin/python3 '" +
                            ZUVO_SOURCE_DIR + "/tests/fixtures/exthost/fake_host.py' \"$@\"\n");
  }
  ~HostHarness() { exthost::exthost_shutdown(*app.state->exthost, std::chrono::milliseconds(0)); }

  void behave(const std::string& mode) { write_file(script, mode + "\n"); }
  commands::Reply start(std::uint32_t channel) {
    return app.run("exthost_start", {{"nodePath", nullptr}, {"onEvent", "__CHANNEL__:" + std::to_string(channel)}});
  }
  // The generation of a start that must succeed.
  std::uint32_t started(std::uint32_t channel) {
    auto reply = start(channel);
    EXPECT_TRUE(reply.ok) << reply.value.dump();
    return reply.ok ? reply.value["generation"].get<std::uint32_t>() : 0;
  }
  commands::Reply send(std::uint32_t generation, const std::vector<std::string>& messages) {
    return app.run("exthost_send", {{"generation", generation}, {"messages", messages}});
  }
  std::vector<nlohmann::json> until(std::uint32_t channel, const std::function<bool(const std::vector<nlohmann::json>&)>& done,
                                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return flatten(events->wait(channel, [&](const auto& batches) { return done(flatten(batches)); }, limit));
  }
  std::vector<nlohmann::json> until_exit(std::uint32_t channel) { return until(channel, has_exit); }
};

}  // namespace zuvo::testing
