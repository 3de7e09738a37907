// Shared parts of the tool-server tests: a migrated database, a recording event sink, the real
// servers of tests/fixtures/mcp, and waiting for a condition.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "db/audit_writer.hpp"
#include "db/database.hpp"
#include "support/temp_folder.hpp"
#include "tools/lifecycle.hpp"
#include "tools/server_save.hpp"
#include "tools/tool_manager.hpp"
#include "test_paths.hpp"

namespace zuvo::testing {

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it must
// be used directly in the test body or SetUp. The do/while makes it one statement that also works
// in an if without braces.
#define REQUIRE_KEYRING()                                                                 \
  do {                                                                                    \
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session bus"; \
  } while (0)

inline std::filesystem::path mcp_fixtures() { return std::filesystem::path(ZUVO_SOURCE_DIR) / "tests/fixtures/mcp"; }
inline std::string mcp_bin(const std::string& name) { return (mcp_fixtures() / "node_modules/.bin" / name).string(); }

// Looks for the node_modules folder alone, not for a particular server in it. The names are fully
// qualified so that the macro can be used from any namespace.
#define REQUIRE_MCP_PEERS()                                                                                     \
  do {                                                                                                          \
    if (!std::filesystem::exists(::zuvo::testing::mcp_fixtures() / "node_modules")) {                          \
      GTEST_SKIP() << "tests/fixtures/mcp is not installed (scripts/setup runs npm ci there)";                   \
    }                                                                                                           \
  } while (0)

struct RecordedEvent {
  std::string name;
  nlohmann::json payload;
};

// The events live apart from the log: a server's threads may still emit after a test has returned
// (the suite's next test runs in the same process), and must find them alive.
class EventLog {
 public:
  // The name is copied into a std::string because a string_view may point at text that is gone
  // once the emitter returns.
  tools::EventSink sink() {
    return [state = state_](std::string_view name, const nlohmann::json& payload) {
      std::lock_guard lock(state->mutex);
      state->events.push_back({std::string(name), payload});
    };
  }
  // Returns a copy taken under the lock. count() and named() go through it and must not lock the
  // mutex themselves, as std::mutex cannot be taken twice by one thread.
  std::vector<RecordedEvent> events() {
    std::lock_guard lock(state_->mutex);
    return state_->events;
  }
  std::size_t count(const std::string& name, const nlohmann::json& payload) {
    std::size_t n = 0;
    for (const auto& event : events()) n += event.name == name && event.payload == payload;
    return n;
  }
  std::size_t named(const std::string& name) {
    std::size_t n = 0;
    for (const auto& event : events()) n += event.name == name;
    return n;
  }
  // Empties the list but keeps the state, so sinks already handed out go on recording into this
  // log.
  void clear() {
    std::lock_guard lock(state_->mutex);
    state_->events.clear();
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<RecordedEvent> events;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Gives an empty string when the file cannot be opened, and keeps a trailing newline.
inline std::string file_bytes_of(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls every 20 ms on the caller's thread, so `done` runs many times and has to take whatever
// locks it needs. The last call after the deadline catches a condition that came true during the
// final sleep, and makes sure `done` runs even with a limit of zero.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// A migrated database in a temporary folder, a manager with a recording sink, and a credential
// prefix of its own so parallel runs never meet in the keyring.
struct ToolsWorld {
  // Failures are thrown, since a constructor cannot use ASSERT. The sink and the credential prefix
  // are in place before a test can save or start a server.
  explicit ToolsWorld(tools::ToolManagerTimes times = {}) : manager(tools::ToolManager::create(times)) {
    auto opened = db_open(folder / "zuvo.db");
    if (!opened) throw std::runtime_error(opened.error().error.message());
    database = std::make_shared<db::Database>(std::move(*opened));
    audit = std::make_shared<AuditWriter>(database);
    manager->set_sink(events.sink());
    // The pid separates test processes, the counter separates worlds within one: process 4242 gets
    // zuvo-test-4242-mcp-0, then zuvo-test-4242-mcp-1.
    prefix = fmt::format("zuvo-test-{}-mcp-{}", ::getpid(), counter()++);
    ::setenv("ZUVO_CREDENTIAL_PREFIX", prefix.c_str(), 1);
  }
  // Stops the servers while the members and the prefix variable still exist; the members are
  // destroyed after this body.
  ~ToolsWorld() {
    tools_stop_all();
    ::unsetenv("ZUVO_CREDENTIAL_PREFIX");
  }
  void tools_stop_all() { tools::servers_stop_all(manager); }

  // Throws when the save is refused, so a test can use the returned view without checking it.
  tools::ServerView save(tools::ServerInput input) {
    auto saved = tools::server_save(manager, *database, input);
    if (!saved) throw std::runtime_error(saved.error().message());
    return *saved;
  }
  tools::ServerView save_stdio(const std::string& name, const std::string& command, std::vector<std::string> args) {
    return save({.name = name, .transport = "stdio", .command = command, .args = std::move(args)});
  }

  // Takes the manager's own mutex, because the approvals can change on other threads while a test
  // polls.
  std::size_t pending_approvals() {
    std::lock_guard lock(manager->approvals_mutex);
    return manager->approvals.size();
  }

  // One count for the whole process, returned by reference so that the constructor can raise it.
  // It is a plain int, so worlds must not be built on two threads at once.
  static int& counter() {
    static int n = 0;
    return n;
  }

  // Declared first and so destroyed last: the database file lies in this folder, and the handles
  // below are released before it goes.
  TempFolder folder;
  std::shared_ptr<db::Database> database;
  AuditWriterPtr audit;
  EventLog events;
  tools::ToolManagerPtr manager;
  std::string prefix;
};

}  // namespace zuvo::testing
