// The real program's bridge against a hostile process on the same machine: a request nested far
// too deep, and a flood of connections that never send a thing while the page goes on working.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bridge_test_client.hpp"
#include "platform/unique_fd.hpp"
#include "support/program_child.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::bridge {
namespace {

using namespace std::chrono_literals;
using platform::UniqueFd;
using testing::Post;

// A headless program and what its bridge.json says.
struct Running {
  zuvo::testing::TempFolder dir;
  zuvo::testing::Program program{dir.path(), {}, dir.path() / "program.err"};
  std::uint16_t port = 0;
  std::string key;

  Running() {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && port == 0) {
      std::ifstream file(dir.path() / "bridge.json");
      std::stringstream text;
      text << file.rdbuf();
      auto json = nlohmann::json::parse(text.str(), nullptr, false);
      if (json.is_object() && json.contains("key")) {
        key = json["key"];
        port = static_cast<std::uint16_t>(std::stoi(json["url"].get<std::string>().substr(17)));  // "http://127.0.0.1:"
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
  }
  testing::RawAnswer post(std::string command, std::string body) {
    Post request{std::move(command), std::move(body)};
    request.key = key;
    return testing::raw_exchange(port, testing::post_text(port, request));
  }
  bool alive() { return !program.wait(0ms); }
};

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BridgeHostile, DeeplyNestedBodyIsRefusedAndTheProgramRunsOn) {
  Running r;
  ASSERT_NE(r.port, 0) << r.program.stderr_text();

  auto deep = r.post("prefs_set", R"({"key":"deep","value":)" + nested(100'000) + "}");
  EXPECT_EQ(deep.status, 400);
  EXPECT_EQ(nlohmann::json::parse(deep.body, nullptr, false),
            nlohmann::json({{"kind", "InvalidInput"},
                            {"message", "invalid input: the request body is nested more than 512 levels deep"}}));
  ASSERT_TRUE(r.alive()) << r.program.stderr_text();
  EXPECT_EQ(r.post("prefs_get", R"({"key":"deep"})").body, "null");  // nothing was stored

  // At the limit (the body's own object is one of the 512 levels) the value is kept whole.
  auto deepest = r.post("prefs_set", R"({"key":"deep","value":)" + nested(511) + "}");
  EXPECT_EQ(deepest.status, 200) << deepest.body;
  EXPECT_EQ(r.post("prefs_get", R"({"key":"deep"})").body, nested(511));
  EXPECT_TRUE(r.alive());
}

TEST(BridgeHostile, IdleConnectionFloodNeverKeepsOutTheKey) {
  // This process holds the flood: as many descriptors as it may have.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = files.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  const std::size_t flood = std::min<std::size_t>(10'000, files.rlim_cur > 1'000 ? files.rlim_cur - 500 : 0);
  ASSERT_GE(flood, 2'000u) << "the machine allows too few descriptors for this test";

  Running r;
  ASSERT_NE(r.port, 0) << r.program.stderr_text();
  // The program runs with the soft limit a desktop session gives, well below the flood.
  rlimit program_files{1024, files.rlim_max};
  ASSERT_EQ(::prlimit(r.program.pid(), RLIMIT_NOFILE, &program_files, nullptr), 0);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(r.port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<UniqueFd> idle;
  idle.reserve(flood);
  for (std::size_t i = 0; i < flood; ++i) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    ASSERT_TRUE(fd) << i;
    ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);  // completes on its own
    idle.push_back(std::move(fd));
  }

  // The page's requests are answered while every one of those is still open on this side. The
  // client's own time-out is generous: this is about being served at all.
  for (int i = 0; i < 3; ++i) {
    auto answer = r.post("prefs_get", R"({"key":"any"})");
    EXPECT_EQ(answer.status, 200) << i;
    EXPECT_EQ(answer.body, "null") << i;
  }
  EXPECT_TRUE(r.alive()) << r.program.stderr_text();
}

}  // namespace
}  // namespace zuvo::bridge
