// The hand-off between real copies of the program on one data folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "app/data_folder.hpp"
#include "app/instance.hpp"
#include "platform/unique_fd.hpp"
#include "support/program_child.hpp"
#include "support/temp_folder.hpp"


namespace zuvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using platform::UniqueFd;
using testing::Program;
using testing::TempFolder;

// Waits until instance.json names `pid` and the headless copy has written bridge.json: that copy
// is running, listening and done with its start-up writes to the data folder.
bool wait_for_listener(const fs::path& data_dir, pid_t pid, std::chrono::milliseconds limit = 20s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    auto instance = instance_read(data_dir);
    if (instance && instance->pid == static_cast<std::uint32_t>(pid) && fs::exists(data_dir / "bridge.json")) {
      return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

class HandoffEventHub : public EventHub {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(std::string(event), payload.dump());
  }
  void channel_send(std::uint32_t, const nlohmann::json&) override {}
  void channel_send_bytes(std::uint32_t, std::string_view) override {}
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events;
};

// This test process plays the running copy: it holds the data folder's lock and listens.
struct InProcessCopy {
  TempFolder dir;
  std::optional<InstanceLock> lock;
  AppPtr app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<HandoffEventHub> hub = std::make_shared<HandoffEventHub>();
  InProcessCopy() {
    auto taken = InstanceLock::try_acquire(dir.path());
    EXPECT_TRUE(taken && *taken);
    lock = std::move(**taken);
    app->set_event_hub(hub);
    instance_listen(app, dir.path());
  }
};

TEST(InstanceHandoff, SecondProgramHandsItsPathOver) {
  // To this test process as the running copy: the event carries the path.
  InProcessCopy running;
  Program second(running.dir.path(), {"/work/some project"}, running.dir.path() / "second.err");
  EXPECT_EQ(second.wait(20s), 0) << second.stderr_text();
  Program without_path(running.dir.path(), {}, running.dir.path() / "third.err");
  EXPECT_EQ(without_path.wait(20s), 0) << without_path.stderr_text();
  {
    std::lock_guard lock(running.hub->mutex_);
    ASSERT_EQ(running.hub->events.size(), 1u);
    EXPECT_EQ(running.hub->events[0].first, "app-open-path");
    EXPECT_EQ(running.hub->events[0].second, "\"/work/some project\"");
  }
  EXPECT_EQ(instance_read(running.dir.path())->pid, static_cast<std::uint32_t>(::getpid()));

  // Between two real programs: the second ends with 0 and the first runs on.
  TempFolder dir;
  Program first(dir.path(), {}, dir.path() / "first.err");
  ASSERT_TRUE(wait_for_listener(dir.path(), first.pid())) << first.stderr_text();
  struct stat info{};
  ASSERT_EQ(::stat((dir.path() / "instance.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  Program later(dir.path(), {"/tmp"}, dir.path() / "later.err");
  EXPECT_EQ(later.wait(20s), 0) << later.stderr_text();
  EXPECT_FALSE(first.wait(0ms));
  EXPECT_EQ(first.stop(), 0) << first.stderr_text();
  EXPECT_FALSE(fs::exists(dir.path() / "instance.json"));
}

TEST(InstanceHandoff, StartsThatCannotHandOverNeverTouchTheDataFolder) {
  // A wrong token: the running copy gives no answer.
  InProcessCopy running;
  auto instance = instance_read(running.dir.path());
  ASSERT_TRUE(instance);
  instance->token[0] = instance->token[0] == 'a' ? 'b' : 'a';
  std::ofstream(running.dir.path() / "instance.json")
      << nlohmann::ordered_json{{"port", instance->port}, {"token", instance->token}, {"pid", instance->pid}}.dump();

  // A real running program whose instance.json was spoiled: no knock is possible at all.
  TempFolder dir;
  Program first(dir.path(), {}, dir.path() / "first.err");
  ASSERT_TRUE(wait_for_listener(dir.path(), first.pid())) << first.stderr_text();
  std::ofstream(dir.path() / "instance.json") << "not json";

  auto before_running = listing(running.dir.path());
  auto before_first = listing(dir.path());
  TempFolder errors;  // outside both data folders, whose listings must not change
  Program refused_a(running.dir.path(), {"/w"}, errors.path() / "refused-a.err");
  Program refused_b(dir.path(), {"/w"}, errors.path() / "refused-b.err");
  for (auto* refused : {&refused_a, &refused_b}) {
    EXPECT_EQ(refused->wait(30s), 1);
    auto text = refused->stderr_text();
    EXPECT_NE(text.find("ZUVOFORGE is already running with the data folder"), std::string::npos) << text;
    EXPECT_EQ(text.find(instance->token), std::string::npos);  // the token is never shown
  }
  // Nothing was created, renamed or replaced in either data folder.
  EXPECT_EQ(listing(running.dir.path()), before_running);
  EXPECT_EQ(listing(dir.path()), before_first);
  EXPECT_TRUE(running.hub->events.empty());
  EXPECT_FALSE(first.wait(0ms));
  EXPECT_EQ(first.stop(), 0) << first.stderr_text();
}

TEST(InstanceHandoff, ClosingCopyLetsTheNextStartIn) {
  InProcessCopy running;
  instance_release(running.dir.path());  // closing: knocks are answered "closing"
  Program next(running.dir.path(), {"/w"}, running.dir.path() / "next.err");
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(next.wait(0ms)) << "the next start must wait for the closing copy";
  running.lock.reset();  // the closing copy ends
  ASSERT_TRUE(wait_for_listener(running.dir.path(), next.pid())) << next.stderr_text();
  EXPECT_TRUE(running.hub->events.empty());
  EXPECT_EQ(next.stop(), 0) << next.stderr_text();
}

TEST(InstanceHandoff, SilentConnectionsNeverKeepOutAKnock) {
  InProcessCopy running;
  auto instance = instance_read(running.dir.path());
  ASSERT_TRUE(instance);
  std::vector<UniqueFd> silent;
  for (int i = 0; i < 100; ++i) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(instance->port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    silent.push_back(std::move(fd));
  }
  EXPECT_TRUE(instance_knock(*instance, "/work/flooded"));
  std::lock_guard lock(running.hub->mutex_);
  ASSERT_EQ(running.hub->events.size(), 1u);
  EXPECT_EQ(running.hub->events[0].second, "\"/work/flooded\"");
}

TEST(InstanceHandoff, StaleInstanceFileIsReplaced) {
  // What a crashed copy leaves: a dead pid and a port nobody listens on (its lock went with it).
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);

  TempFolder dir;
  std::ofstream(dir.path() / "instance.json")
      << nlohmann::ordered_json{{"port", ntohs(address.sin_port)}, {"token", std::string(32, 'a')}, {"pid", dead}}.dump();
  Program start(dir.path(), {}, dir.path() / "start.err");
  ASSERT_TRUE(wait_for_listener(dir.path(), start.pid())) << start.stderr_text();
  EXPECT_EQ(start.stop(), 0) << start.stderr_text();
  EXPECT_FALSE(fs::exists(dir.path() / "instance.json"));
}

}  // namespace
}  // namespace zuvo
