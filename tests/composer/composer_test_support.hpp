// A migrated database, a fake agent in a real pty bound to a pane, and logs of what it received.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "composer/delivery.hpp"
#include "db/migrations.hpp"
#include "db/sqlite.hpp"
#include "terminals/terminal_test_support.hpp"

namespace zuvo::composer::testing {

using terminals::testing::eventually;

// Applies the migrations in order on an in-memory connection. They are numbered from 1, so number
// n is list[n - 1]. The connection is moved into the returned Database, which the caller shares.
inline std::shared_ptr<db::Database> migrated_database() {
  auto connection = db::Connection::open_memory().value();
  auto list = zuvo::migrations();
  for (std::uint32_t n = 1; n <= list.size(); ++n) EXPECT_TRUE(zuvo::run_migration(connection, n, list[n - 1]));
  return std::make_shared<db::Database>(std::move(connection));
}

// A file that does not exist yet gives an empty list, because getline fails at once on an unopened
// stream. Logs can therefore be polled before the agent writes to them.
inline std::vector<std::string> json_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The fake agent (claude screens) in a real pty; `submitted` and `frames` read its logs.
struct FakeAgent {
  // Held by reference, so the Terminals object has to outlive the agent.
  terminals::testing::Terminals& terminals;
  std::uint32_t id = 0;
  std::string log_path;
  std::string frames_path;

  // Returns once the agent shows its prompt, or after the wait has failed the check. `engine` sets
  // only the terminal's agent_id; screens are read as "claude" whatever it is.
  FakeAgent(terminals::testing::Terminals& owner, std::vector<std::string> flags, std::string engine = "claude")
      : terminals(owner) {
    auto base = ::testing::TempDir() + "/composer_agent_" + std::to_string(::getpid()) + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this));
    log_path = base + ".log";
    frames_path = base + ".frames";
    // The process id and this object's address keep the paths of live agents apart, but an address
    // can be reused, so leftovers are removed before the agent starts.
    std::remove(log_path.c_str());
    std::remove(frames_path.c_str());
    std::vector<std::string> args = {terminals::testing::fake_agent_path(), "--log", log_path, "--frames", frames_path};
    args.insert(args.end(), flags.begin(), flags.end());
    auto info = terminals.start("python3", args, nullptr, 80, 24, [&](auto& o) { o.agent_id = engine; });
    EXPECT_TRUE(info) << info.error().message();
    id = info->id;
    // Without this wait a test could send input before the agent is ready to read it.
    EXPECT_TRUE(eventually([&] {
      auto lines = terminals::terminal_screen_lines(*terminals.registry, id);
      return lines && terminals::screen_state("claude", *lines).kind == terminals::ScreenKind::Prompt;
    }));
  }

  // Each log line has to be a JSON string; parse or get throws on anything else.
  std::vector<std::string> submitted() const {
    std::vector<std::string> out;
    for (const auto& line : json_lines(log_path)) out.push_back(nlohmann::json::parse(line).get<std::string>());
    return out;
  }
  // Counts the logged frames that have a "paste" member, each adding 0 or 1, whatever the member
  // holds.
  std::size_t pastes() const {
    std::size_t n = 0;
    for (const auto& line : json_lines(frames_path)) n += nlohmann::json::parse(line).contains("paste");
    return n;
  }
  std::size_t escapes() const {
    std::size_t n = 0;
    for (const auto& line : json_lines(frames_path)) n += nlohmann::json::parse(line).contains("esc");
    return n;
  }
  // One reading of the screen as it is now, without waiting. Unknown also stands for a screen
  // whose lines could not be read.
  terminals::ScreenKind screen() const {
    auto lines = terminals::terminal_screen_lines(*terminals.registry, id);
    return lines ? terminals::screen_state("claude", *lines).kind : terminals::ScreenKind::Unknown;
  }
};

}  // namespace zuvo::composer::testing
