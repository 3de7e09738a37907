// The whole install with the real program: the test build runs from a temporary release layout,
// checks against the fake update server, installs, and the same process becomes the new release.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "archive/zip_builder.hpp"
#include "db/audit_log.hpp"
#include "support/loopback_client.hpp"
#include "update/update_test_support.hpp"

namespace zuvo::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Bridge {
  std::uint16_t port = 0;
  std::string origin;
  std::string key;

  // The command's answer body, or the whole answer when it is not 200.
  std::string call(const std::string& command, const std::string& body = "{}") const {
    std::string request = "POST /ipc/" + command + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nOrigin: " + origin + "\r\nX-Zuvo-Key: " + key +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body;
    auto answer = zuvo::testing::loopback_round_trip(port, request);
    if (!answer.starts_with("HTTP/1.1 200")) return answer;
    return answer.substr(answer.find("\r\n\r\n") + 4);
  }
};

template <typename Done>
bool eventually(Done done, std::chrono::milliseconds limit = 60s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

// The test build in a temporary release layout, offered release 99.0.0 (a stub that writes its pid
// and arguments to `marker`), started headless with `extra` environment entries.
class UpdateRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(running);
    std::error_code linked;
    // A hard link: the program's own path is then inside the layout.
    fs::create_hard_link(ZUVO_BINARY_PATH, running / "zuvoforge", linked);
    if (linked) GTEST_SKIP() << "the test build cannot be linked into a temporary folder: " << linked.message();
    fs::create_directory_symlink(fs::path("releases") / ZUVO_VERSION, root.path() / "current");
    const std::string stub = "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 'zuvoforge 99.0.0'; exit 0; fi\n"
                             "echo \"$$ $*\" > '" + marker.string() + "'\nexec sleep 60\n";
    auto archive = root.path() / "release.zip";
    zuvo::testing::build_zip(archive, {{"bin/zuvoforge", stub, S_IFREG | 0755}});
    std::string bytes = testing::read_file(archive);
    nlohmann::json manifest = {
        {"version", "99.0.0"},
        {"platforms",
         {{"linux-x86_64", {{"url", server.url("/release.zip")}, {"signature", key.sign(bytes, "version:99.0.0")}}}}}};
    server.script({{"GET /latest.json", {{"body", manifest.dump()}}},
                   {"GET /release.zip", {{"file", server.put_file("release.zip", bytes)}}}});
  }

  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  void start(std::vector<std::string> extra = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (!std::string_view(*e).starts_with("ZUVO_")) env.emplace_back(*e);
    }
    env.push_back("ZUVO_DATA_DIR=" + data.string());
    env.push_back("ZUVO_UPDATE_URL=" + server.url("/latest.json"));
    env.push_back("ZUVO_UPDATE_PUBKEY=" + key.key_line());
    env.push_back("ZUVO_UPDATE_CA_FILE=" + server.ca_file());
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> args = {(root.path() / "current/bin/zuvoforge").string(), "--headless", "--kept-argument"};
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    for (auto& entry : env) envp.push_back(entry.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  }

  // The bridge of the program's run that has `pid`, once it has written bridge.json; a key other
  // than `earlier_key` when given (a later run of the same process).
  std::optional<Bridge> bridge(const std::string& earlier_key = "") {
    std::optional<Bridge> found;
    eventually([&] {
      if (!fs::exists(data / "bridge.json")) return false;
      auto file = nlohmann::json::parse(testing::read_file(data / "bridge.json"), nullptr, false);
      if (file.is_discarded() || file["pid"] != pid || file["key"] == earlier_key) return false;
      found = Bridge{.origin = file["url"], .key = file["key"]};
      found->port = static_cast<std::uint16_t>(std::stoi(found->origin.substr(found->origin.rfind(':') + 1)));
      return true;
    });
    return found;
  }

  std::vector<std::string> audit_actions() {
    auto connection = db::Connection::open(data / "zuvo.db");
    std::vector<std::string> actions;
    if (!connection) return actions;
    auto rows = audit_list(*connection, 10).value();
    for (const auto& row : rows) actions.push_back(row.action);
    return actions;
  }

  testing::TempFolder root;
  testing::MinisignKey key;
  testing::FakeUpdateServer server;
  const fs::path running = root.path() / "releases" / ZUVO_VERSION / "bin";
  const fs::path marker = root.path() / "marker";
  const fs::path data = root.path() / "data";
  pid_t pid = -1;
};

// The pids whose executable is `program`.
std::vector<pid_t> processes_running(const fs::path& program) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (fs::read_symlink(entry.path() / "exe", unreadable) == program) found.push_back(std::stoi(name));
  }
  return found;
}

TEST_F(UpdateRestart, TheSameProcessBecomesTheNewReleaseWithItsArguments) {
  start();
  auto first = bridge();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->call("update_status"), R"({"state":"idle"})");
  auto terminal = nlohmann::json::parse(
      first->call("terminal_spawn", R"({"shell":"/bin/sleep","args":["300"],"cols":80,"rows":24,"onEvent":"__CHANNEL__:1"})"),
      nullptr, false);
  ASSERT_TRUE(terminal.is_object() && terminal["pid"].is_number()) << terminal;
  const pid_t terminal_pid = terminal["pid"];
  ASSERT_TRUE(fs::exists("/proc/" + std::to_string(terminal_pid)));
  EXPECT_EQ(first->call("update_check"), R"({"state":"ready","version":"99.0.0","notes":null})");
  EXPECT_EQ(first->call("update_install"), "null");

  ASSERT_TRUE(eventually([&] { return fs::exists(marker) && !testing::read_file(marker).empty(); }));
  EXPECT_EQ(testing::read_file(marker), std::to_string(pid) + " --headless --kept-argument\n");
  // The orderly exit ended the terminal, and the exec left no process of the old program.
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(terminal_pid)));
  EXPECT_EQ(processes_running(fs::canonical(running / "zuvoforge")), std::vector<pid_t>{});
  EXPECT_EQ(fs::read_symlink(root.path() / "current"), "releases/99.0.0");
  EXPECT_TRUE(fs::exists(running / "zuvoforge"));
  EXPECT_EQ(audit_actions(), (std::vector<std::string>{"update.install", "update.ready", "terminal.spawn"}));
}

TEST_F(UpdateRestart, ANewReleaseThatCannotStartGivesWayToTheRunningOneInTheSameProcess) {
  start({"ZUVO_UPDATE_TEST_REFUSE_EXEC=/releases/99.0.0/"});
  auto first = bridge();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->call("update_check"), R"({"state":"ready","version":"99.0.0","notes":null})");
  EXPECT_EQ(first->call("update_install"), "null");
  // The running release starts again as the same process and serves a new bridge.
  auto again = bridge(first->key);
  ASSERT_TRUE(again);
  EXPECT_EQ(fs::read_symlink(root.path() / "current"), fs::path("releases") / ZUVO_VERSION);
  EXPECT_FALSE(fs::exists(marker));
  // The release stays unpacked, and the next check finds the update again.
  EXPECT_TRUE(fs::exists(root.path() / "releases/99.0.0/bin/zuvoforge"));
  EXPECT_EQ(again->call("update_check"), R"({"state":"ready","version":"99.0.0","notes":null})");
}

}  // namespace
}  // namespace zuvo::update
