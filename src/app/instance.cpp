#include "app/instance.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/write_all.hpp"
#include "state/app_state.hpp"
#include "background/background_mode.hpp"
#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "platform/random.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/connection_gate.hpp"
#include "runtime/invoke_key.hpp"

namespace zuvo {

namespace {

using platform::UniqueFd;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kFileName = "instance.json";
constexpr std::size_t kKnockLineMax = 65536;
constexpr std::size_t kAnswerLineMax = 64;
constexpr milliseconds kConnectLimit{500};
constexpr milliseconds kAnswerLimit{5000};
constexpr milliseconds kSendLimit{2000};
constexpr milliseconds kKnockReadLimit{2000};
constexpr std::size_t kKnocksAtOnce = 8;

// Set when the program is closing; every knock reads it. Process-wide by design: the window's
// destruction and the exit handler set it, the listener thread reads it.
std::atomic<bool> app_closing{false};

struct Knock {
  std::string token;
  std::optional<std::string> path;
};

// Parses JSON whose top-level object must not repeat a key; none when it does not parse or nests
// too deep.
std::optional<nlohmann::json> parse_strict(std::string_view text) {
  std::set<std::string> keys;
  bool repeated = false;
  auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && !keys.insert(parsed.get<std::string>()).second) {
      repeated = true;
    }
    return true;
  };
  auto json = json_parse_bounded(text, callback);
  if (!json || repeated) return std::nullopt;
  return std::move(*json);
}

template <typename T>
std::optional<T> unsigned_of(const nlohmann::json& value) {
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(value.get<std::uint64_t>());
}

std::optional<Knock> knock_parse(std::string_view text) {
  auto json = parse_strict(text);
  if (!json) return std::nullopt;
  const nlohmann::json* token = nullptr;
  const nlohmann::json* path = nullptr;
  if (json->is_object()) {
    if (auto found = json->find("token"); found != json->end()) token = &*found;
    if (auto found = json->find("path"); found != json->end()) path = &*found;
  } else if (json->is_array() && (json->size() == 1 || json->size() == 2)) {
    token = &(*json)[0];
    if (json->size() == 2) path = &(*json)[1];
  }
  if (!token || !token->is_string()) return std::nullopt;
  Knock knock{token->get<std::string>(), std::nullopt};
  if (path && !path->is_null()) {
    if (!path->is_string()) return std::nullopt;
    knock.path = path->get<std::string>();
  }
  return knock;
}

bool wait_ready(int fd, short events, Clock::time_point deadline) {
  while (true) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool send_all(int fd, std::string_view data, milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (!data.empty()) {
    if (!wait_ready(fd, POLLOUT, deadline)) return false;
    ssize_t put = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// One line: up to "\n", the end of the stream or `max` bytes, whichever comes first. None on an
// error or when the time is up.
std::optional<std::string> read_line(int fd, std::size_t max, milliseconds limit) {
  auto deadline = Clock::now() + limit;
  std::string line;
  char buffer[4096];
  while (line.size() < max) {
    if (!wait_ready(fd, POLLIN, deadline)) return std::nullopt;
    ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, max - line.size()), MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    std::string_view received(buffer, static_cast<std::size_t>(got));
    if (auto newline = received.find('\n'); newline != std::string_view::npos) {
      line.append(received.substr(0, newline + 1));
      break;
    }
    line.append(received);
  }
  return line;
}

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

UniqueFd connect_loopback(std::uint16_t port, milliseconds limit) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return {};
  auto address = loopback_address(port);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return {};
    if (!wait_ready(fd.get(), POLLOUT, Clock::now() + limit)) return {};
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return {};
  }
  return fd;
}

// What the listening thread shares with the threads that read knocks.
struct KnockServer {
  std::string token;
  std::weak_ptr<App> app;
  std::mutex answering;  // knocks are read side by side but answered one at a time
  loopback::ConnectionGate gate{{kKnocksAtOnce, kKnocksAtOnce, kKnocksAtOnce}};
};

// A knock's connection and its place at the gate; the place goes first, so the gate never shuts a
// descriptor that has been closed and reused.
struct KnockConnection {
  UniqueFd fd;
  loopback::ConnectionGate::Ticket ticket;
};

void answer_knock(KnockServer& server, KnockConnection& connection) {
  auto line = read_line(connection.fd.get(), kKnockLineMax, kKnockReadLimit);
  if (!line) return;
  auto knock = knock_parse(trim_ascii_space(*line));
  if (!knock || !secret_equal(knock->token, server.token)) return;  // no answer at all
  if (!connection.ticket.pass()) return;
  std::lock_guard lock(server.answering);
  auto app = server.app.lock();
  if (app_closing.load() || !app || app->exiting()) {
    send_all(connection.fd.get(), "closing\n", kSendLimit);
    return;
  }
  // The running copy comes to the front (out of the background too) before it opens the path.
  if (auto state = app->state()) background::leave_background(background_context(app, state));
  if (knock->path && !trim_ascii_space(*knock->path).empty()) app->emit("app-open-path", *knock->path);
  send_all(connection.fd.get(), "ok\n", kSendLimit);
}

// Every knock is read on its own thread, so connections that say nothing (at most kKnocksAtOnce,
// the oldest closed for a newcomer, each for at most kKnockReadLimit) never hold up a real one.
void serve_knocks(UniqueFd listener, std::shared_ptr<KnockServer> server) {
  ::pthread_setname_np(::pthread_self(), "zuvo-instance");
  while (true) {
    UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
      // A lasting failure (no descriptors left) must not spin.
      if (errno != EINTR) std::this_thread::sleep_for(milliseconds(50));
      continue;
    }
    // Shutting the socket down wakes its reader at once.
    auto ticket = server->gate.enter([fd = connection.get()] { ::shutdown(fd, SHUT_RDWR); }, loopback::kOwnAcceptGatePatience);
    if (!ticket) continue;
    try {
      std::thread([server, knock = KnockConnection{std::move(connection), std::move(*ticket)}]() mutable {
        ::pthread_setname_np(::pthread_self(), "zuvo-knock");
        answer_knock(*server, knock);
      }).detach();
    } catch (const std::system_error&) {
      // No thread: the connection closes unanswered with the dropped state.
    }
  }
}

// Writes "instance.json.<pid>" (0600) and renames it over instance.json. Returns 0 or the errno.
int write_instance_file(const std::filesystem::path& data_dir, const Instance& instance) {
  nlohmann::ordered_json json{{"port", instance.port}, {"token", instance.token}, {"pid", instance.pid}};
  std::string text = json.dump();
  auto final_path = data_dir / kFileName;
  auto temp_path = data_dir / (std::string(kFileName) + "." + std::to_string(instance.pid));
  UniqueFd fd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return errno;
  auto give_up = [&] {
    int error = errno;
    ::unlink(temp_path.c_str());
    return error;
  };
  // A file left behind by an earlier process with this pid may carry wider rights.
  if (::fchmod(fd.get(), 0600) != 0) return give_up();
  if (auto wrote = platform::write_all(fd.get(), text); !wrote) {
    errno = wrote.error();
    return give_up();
  }
  fd.reset();
  if (::rename(temp_path.c_str(), final_path.c_str()) != 0) return give_up();
  return 0;
}

}  // namespace

std::optional<Instance> instance_parse(std::string_view text) {
  auto json = parse_strict(text);
  if (!json) return std::nullopt;
  const nlohmann::json *port = nullptr, *token = nullptr, *pid = nullptr;
  if (json->is_object()) {
    auto member = [&](const char* name) -> const nlohmann::json* {
      auto found = json->find(name);
      return found == json->end() ? nullptr : &*found;
    };
    port = member("port");
    token = member("token");
    pid = member("pid");
  } else if (json->is_array() && json->size() == 3) {
    port = &(*json)[0];
    token = &(*json)[1];
    pid = &(*json)[2];
  }
  if (!port || !token || !pid || !token->is_string()) return std::nullopt;
  auto port_value = unsigned_of<std::uint16_t>(*port);
  auto pid_value = unsigned_of<std::uint32_t>(*pid);
  if (!port_value || !pid_value) return std::nullopt;
  return Instance{*port_value, token->get<std::string>(), *pid_value};
}

std::optional<Instance> instance_read(const std::filesystem::path& data_dir) {
  std::ifstream file(data_dir / kFileName, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return instance_parse(text.str());
}

bool instance_knock(const Instance& instance, const std::optional<std::string>& path) {
  auto connection = connect_loopback(instance.port, kConnectLimit);
  if (!connection) return false;
  nlohmann::ordered_json knock{{"token", instance.token}, {"path", path ? nlohmann::json(*path) : nullptr}};
  if (!send_all(connection.get(), knock.dump() + "\n", kSendLimit)) return false;
  auto answer = read_line(connection.get(), kAnswerLineMax, kAnswerLimit);
  return answer && trim_ascii_space(*answer) == "ok";
}

void instance_listen(const AppPtr& app, const std::filesystem::path& data_dir) {
  app_closing.store(false);
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  auto address = loopback_address(0);
  if (!listener || ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0) {
    std::cerr << "zuvo: no listener for a second start: " << std::strerror(errno) << '\n';
    return;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) return;

  Instance instance{ntohs(bound.sin_port), platform::random_uuid_hex(), static_cast<std::uint32_t>(::getpid())};
  if (int error = write_instance_file(data_dir, instance)) {
    std::cerr << "zuvo: cannot write " << (data_dir / kFileName).string() << ": " << std::strerror(error) << '\n';
    return;
  }
  try {
    auto server = std::make_shared<KnockServer>();
    server->token = std::move(instance.token);
    server->app = app;
    std::thread(serve_knocks, std::move(listener), std::move(server)).detach();
  } catch (const std::system_error&) {
    // No thread: the listener closes with the dropped state and second starts go on as first starts.
  }
}

void instance_release(const std::filesystem::path& data_dir) {
  app_closing.exchange(true);
  auto instance = instance_read(data_dir);
  if (!instance || instance->pid != static_cast<std::uint32_t>(::getpid())) return;
  std::error_code ignored;
  std::filesystem::remove(data_dir / kFileName, ignored);
}

bool instance_closing() { return app_closing.load(); }

}  // namespace zuvo
