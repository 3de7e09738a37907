/*
 * Exercises the hand-over between two copies of the app through real loopback sockets.
 * instance_listen writes a port, a token and a pid to instance.json, and a client that sends the
 * token back in one line gets an answer and may pass a path for the running copy to open. The
 * listener test works from both ends: send_raw writes hand-made lines, instance_knock acts as the
 * regular client, and RecordingHub captures what the app emits. For the client alone,
 * FakeRunningCopy plays a listener with a scripted answer. Order matters in the listener test,
 * because after instance_release the same listener answers "closing", so every live knock comes
 * first.
 */
#include "app/instance.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/unique_fd.hpp"
#include "support/temp_folder.hpp"

namespace zuvo {
namespace {

using platform::UniqueFd;

// Keeps emitted events in order for the test to collect. The mutex lets emit run on another thread
// than the one that calls take.
class RecordingHub : public EventHub {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event, payload);
  }
  void channel_send(std::uint32_t, const nlohmann::json&) override {}
  void channel_send_bytes(std::uint32_t, std::string_view) override {}
  std::vector<std::pair<std::string, nlohmann::json>> take() {
    std::lock_guard lock(mutex_);
    // Swapping in an empty list under the lock means one call returns just the events since the
    // call before, so a table case can't see leftovers of the previous case.
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

using testing::TempFolder;

// Sends `line` raw and returns everything the listener answered before it closed.
std::string send_raw(std::uint16_t port, const std::string& line) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The marker equals no expected answer, so a failed connection can't pass for a silent refusal,
  // which is an empty string.
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "<no connect>";
  std::string_view rest = line;
  while (!rest.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // end the whole test program. A listener may hang up before it has taken an oversized line, so
    // a failed send just leaves the loop and the answer is still read.
    ssize_t put = ::send(fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (put <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  ::shutdown(fd.get(), SHUT_WR);
  std::string answer;
  char buffer[256];
  while (true) {
    ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
    // Zero is the peer's close and a negative value an error such as a reset. Both end the read
    // with whatever has arrived.
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

// An object may hold its fields in any order and carry unknown ones, and an array gives port,
// token and pid by position. A missing or repeated field, a wrong type or text after the value is
// refused. The range cases sit just past the limits: 65536 is one more than a 16-bit port holds,
// 4294967296 one more than a 32-bit pid.
TEST(InstanceFile, ParseRules) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {R"({"port":4000,"token":"abc","pid":42})", true},
      {R"({"pid":42,"extra":[1],"token":"abc","port":4000})", true},
      {R"([4000,"abc",42])", true},
      {R"({"port":4000,"token":"abc"})", false},
      {R"({"port":65536,"token":"abc","pid":42})", false},
      {R"({"port":-1,"token":"abc","pid":42})", false},
      {R"({"port":4000,"token":"abc","pid":4294967296})", false},
      {R"({"port":4000.5,"token":"abc","pid":42})", false},
      {R"({"port":4000,"token":7,"pid":42})", false},
      {R"({"port":4000,"token":"abc","pid":42,"pid":43})", false},
      {R"({"port":4000,"token":"abc","pid":42} x)", false},
      {R"([4000,"abc"])", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(instance_parse(c.text).has_value(), c.ok) << c.text;
  auto parsed = instance_parse(R"({"port":4000,"token":"abc","pid":42})");
  EXPECT_EQ(parsed->port, 4000);
  EXPECT_EQ(parsed->token, "abc");
  EXPECT_EQ(parsed->pid, 42u);
}

TEST(InstanceListener, AnswersOnlyValidKnocksAndEmitsThePath) {
  TempFolder dir;
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  auto hub = std::make_shared<RecordingHub>();
  app->set_event_hub(hub);
  instance_listen(app, dir.path());

  auto file = dir.path() / "instance.json";
  struct stat info{};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The file holds the token that opens the listener, so only its owner may read or write it.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ("instance.json." + std::to_string(::getpid()))));
  auto instance = instance_read(dir.path());
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->pid, static_cast<std::uint32_t>(::getpid()));
  ASSERT_EQ(instance->token.size(), 32u);
  EXPECT_EQ(instance->token.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The token has the shape of a version 4 UUID without dashes: digit 12 is the version, and digit
  // 16 holds the variant bits 10xx, which leaves 8, 9, a or b.
  EXPECT_EQ(instance->token[12], '4');
  EXPECT_NE(std::string("89ab").find(instance->token[16]), std::string::npos);

  const std::string token = instance->token;
  std::string other = token;
  // Changes the last digit alone, and to another valid hex digit whichever it was, so the wrong
  // token has the right length and alphabet and differs in one place.
  other[31] = other[31] == 'a' ? 'b' : 'a';
  struct Case {
    std::string line;
    std::string answer;
    // Without a value no event may be emitted. That covers refused lines, whose answer is empty,
    // and also accepted ones with an absent, null or blank path. Blanks around a real path are
    // kept, as " /w/spaced " shows.
    std::optional<std::string> emitted;
  } cases[] = {
      {R"({"token":")" + token + R"(","path":"/w/project"})" "\n", "ok\n", "/w/project"},
      {R"({"token":")" + token + R"(","path":" /w/spaced "})" "\n", "ok\n", " /w/spaced "},
      {R"({"token":")" + token + R"(","path":null})" "\n", "ok\n", std::nullopt},
      {R"({"token":")" + token + R"("})" "\n", "ok\n", std::nullopt},
      {R"({"token":")" + token + R"(","path":"   "})" "\n", "ok\n", std::nullopt},
      {"  \t" R"({"token":")" + token + R"(","path":"/lead"})" "  \r\n", "ok\n", "/lead"},
      {R"([")" + token + R"(","/array"])" "\n", "ok\n", "/array"},
      {R"({"extra":1,"token":")" + token + R"(","path":"/x"})", "ok\n", "/x"},  // end of stream ends the line
      {R"({"token":")" + other + R"(","path":"/w"})" "\n", "", std::nullopt},
      {R"({"token":")" + token.substr(1) + R"(","path":"/w"})" "\n", "", std::nullopt},
      {R"({"token":")" + token + R"(","path":"/w"} trailing)" "\n", "", std::nullopt},
      {R"({"token":")" + token + R"(","token":")" + token + R"("})" "\n", "", std::nullopt},
      {R"({"path":"/w"})" "\n", "", std::nullopt},
      {R"({"token":")" + token + R"(","path":7})" "\n", "", std::nullopt},
      {R"({"token":")" + token + "\",\"path\":\"/bad\xFF\"}\n", "", std::nullopt},
      {R"({"token":")" + token + R"(","path":")" + std::string(70000, 'p') + "\"}\n", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(send_raw(instance->port, c.line), c.answer) << c.line.substr(0, 80);
    // send_raw returns once the listener has closed the connection, so an event has to be emitted
    // before that close to be found here.
    auto events = hub->take();
    if (c.emitted) {
      ASSERT_EQ(events.size(), 1u) << c.line.substr(0, 80);
      EXPECT_EQ(events[0].first, "app-open-path");
      // The payload is the bare path as a JSON string, not an object around it.
      EXPECT_EQ(events[0].second, *c.emitted);
    } else {
      EXPECT_TRUE(events.empty()) << c.line.substr(0, 80);
    }
  }

  // The client side against the same listener.
  EXPECT_TRUE(instance_knock(*instance, "/from/knock"));
  // at(0) throws when nothing was emitted, which fails the test instead of reading past an empty
  // list.
  EXPECT_EQ(hub->take().at(0).second, "/from/knock");
  EXPECT_FALSE(instance_knock(Instance{instance->port, other, instance->pid}, "/w"));
  EXPECT_TRUE(hub->take().empty());

  // Release: the file goes (it names this process) and knocks are told "closing".
  instance_release(dir.path());
  EXPECT_TRUE(instance_closing());
  EXPECT_FALSE(std::filesystem::exists(file));
  // The listener outlives the release: the same port still accepts a valid token but answers
  // "closing" and drops the path.
  EXPECT_EQ(send_raw(instance->port, R"({"token":")" + token + R"(","path":"/late"})" "\n"), "closing\n");
  EXPECT_FALSE(instance_knock(*instance, "/late"));
  EXPECT_TRUE(hub->take().empty());

  // A file that names another copy stays at release.
  std::ofstream(file) << R"({"port":1,"token":"t","pid":1})";
  // The file now carries pid 1, which is not this process, so a second release has to leave it
  // alone.
  instance_release(dir.path());
  EXPECT_TRUE(std::filesystem::exists(file));
}

// A stand-in for a running copy that answers every knock with `answer`.
class FakeRunningCopy {
 public:
  // With the port left at zero the kernel picks a free one, and getsockname reads it back. The
  // socket is already listening when the constructor returns, so a client can connect before the
  // thread reaches accept.
  explicit FakeRunningCopy(std::string answer) {
    listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_.get(), 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The answer is copied into the thread, while the listening socket is reached through this, so
    // the object has to stay in place until the thread ends.
    server_ = std::thread([this, answer] {
      // Serves a single connection. Its descriptor closes when the lambda returns, which gives the
      // client its end of stream.
      UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      char buffer[1024];
      ::recv(connection.get(), buffer, sizeof buffer, 0);
      ::send(connection.get(), answer.data(), answer.size(), MSG_NOSIGNAL);
    });
  }
  // Joining here, before the members are destroyed, keeps the socket open for the thread. The
  // thread waits in accept, so every object needs one knock or this call blocks.
  ~FakeRunningCopy() { server_.join(); }
  std::uint16_t port() const { return port_; }

 private:
  UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::thread server_;
};

// Blanks around the word and a missing newline are tolerated, but the word itself must match
// exactly: "OK" and "okay" do not count, and neither does a close without an answer.
TEST(InstanceKnock, OnlyOkTakesTheStartOver) {
  struct Case {
    std::string answer;
    bool taken;
  } cases[] = {
      {"ok\n", true}, {"  ok \r\n", true}, {"ok", true},         {"OK\n", false},
      {"closing\n", false}, {"", false},  {"okay\n", false},
  };
  for (const auto& c : cases) {
    FakeRunningCopy copy(c.answer);
    EXPECT_EQ(instance_knock(Instance{copy.port(), "token", 1}, std::nullopt), c.taken) << c.answer;
  }
}

}  // namespace
}  // namespace zuvo
