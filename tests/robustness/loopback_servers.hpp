// The loopback servers of a running program, found for the fuzzer: one row each in
// registered_servers(). A listener of the program that no row claims is still fuzzed as HTTP, with
// "still accepts connections" as its only check, so a new server is covered before it gets a row.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "robustness/program_under_test.hpp"
#include "robustness/raw_socket.hpp"

namespace zuvo::testing {

enum class Protocol { Http, Line };

struct LoopbackServer {
  std::string name;
  std::uint16_t port = 0;
  Protocol protocol = Protocol::Http;
  bool websocket = false;  // GET /ipc/ws upgrades
  // Idle connections that have not shown a key the server holds at most; 0: not checked.
  std::size_t waiting_cap = 0;
  // A good request gets its right answer.
  std::function<bool()> answers;
  // An answer to a request without the key that means something was run or handed over.
  std::function<bool(const std::string& answer)> ran_without_key = [](const std::string&) { return false; };
};

// 127.0.0.1 ports the process `pid` listens on (its own sockets only).
inline std::set<std::uint16_t> listening_ports(pid_t pid) {
  std::set<std::string> inodes;
  auto fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* dir = ::opendir(fd_dir.c_str())) {
    while (auto* entry = ::readdir(dir)) {
      char target[128] = {};
      auto n = ::readlink((fd_dir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
      std::string text(target, n > 0 ? static_cast<std::size_t>(n) : 0);
      if (text.starts_with("socket:[")) inodes.insert(text.substr(8, text.size() - 9));
    }
    ::closedir(dir);
  }
  std::set<std::uint16_t> ports;
  std::ifstream table("/proc/" + std::to_string(pid) + "/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (state != "0A" || !inodes.contains(inode) || !local.starts_with("0100007F:")) continue;
    ports.insert(static_cast<std::uint16_t>(std::stoul(local.substr(9), nullptr, 16)));
  }
  return ports;
}

// The count of sockets `pid` holds open.
inline int socket_count(pid_t pid) {
  int count = 0;
  auto fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* dir = ::opendir(fd_dir.c_str())) {
    while (auto* entry = ::readdir(dir)) {
      char target[64] = {};
      if (::readlink((fd_dir + "/" + entry->d_name).c_str(), target, sizeof target - 1) > 0)
        count += std::string_view(target).starts_with("socket:");
    }
    ::closedir(dir);
  }
  return count;
}

inline std::string exchange(std::uint16_t port, const std::string& bytes, std::chrono::milliseconds limit) {
  RawSocket socket(port);
  if (!socket.connected() || !socket.send(bytes)) return {};
  return socket.read_all(limit, 64 * 1024);
}

inline std::string hook_request(std::uint16_t port, const std::string& token) {
  return "POST /hook/Stop HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nAuthorization: Bearer " + token + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
}

inline std::string mcp_request(std::uint16_t port, const std::string& token) {
  const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
  return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAuthorization: Bearer " + token +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// An answer that let the request past the server's token check.
inline bool past_token_check(const std::string& answer) {
  return answer.starts_with("HTTP/1.1 200") || answer.starts_with("HTTP/1.1 202");
}

// The program's loopback servers. A later server joins with one row here.
inline std::vector<LoopbackServer> registered_servers(ProgramUnderTest& program) {
  std::vector<LoopbackServer> out;
  const auto port = program.bridge_port();

  out.push_back({.name = "bridge",
                 .port = port,
                 .websocket = true,
                 .waiting_cap = 128,
                 .answers = [&program] { return program.call_raw("app_startup_info", "{}").status == 200; }});

  std::ifstream instance_file(program.data() / "instance.json");
  auto instance = nlohmann::json::parse(instance_file, nullptr, false);
  if (instance.is_object()) {
    std::uint16_t instance_port = instance.value("port", 0);
    std::string token = instance.value("token", "");
    out.push_back({.name = "single-instance listener",
                   .port = instance_port,
                   .protocol = Protocol::Line,
                   .waiting_cap = 8,
                   .answers =
                       [instance_port, token] {
                         nlohmann::json knock{{"token", token}, {"path", nullptr}};
                         return exchange(instance_port, knock.dump() + "\n", std::chrono::seconds(10)) == "ok\n";
                       },
                   .ran_without_key = [](const std::string& answer) { return answer.starts_with("ok"); }});
  }

  // The media server starts with the first file it is asked to serve.
  program.call("workspace_open", {{"paths", {program.workspace().string()}}});
  auto url = program.call("media_url", {{"path", (program.workspace() / "pixel.png").string()}});
  if (!url.is_string()) std::cerr << "media_url answered " << url.dump() << '\n';
  if (url.is_string()) {
    auto text = url.get<std::string>();
    auto host_end = text.find('/', 7);
    auto media_port = static_cast<std::uint16_t>(std::stoi(text.substr(text.rfind(':', host_end) + 1)));
    auto host = text.substr(7, host_end - 7);
    auto target = text.substr(host_end);
    out.push_back({.name = "media server",
                   .port = media_port,
                   .waiting_cap = 128,
                   .answers = [media_port, host, target] {
                     auto answer = exchange(media_port, "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n",
                                            std::chrono::seconds(10));
                     return answer.starts_with("HTTP/1.1 200");
                   }});
  }

  // The extension web-view page server starts with the first exthost_paths; a page set on it is
  // its good request.
  auto exthost_paths = program.call("exthost_paths", nlohmann::json::object());
  if (exthost_paths.is_object() && exthost_paths.contains("webviewPort")) {
    auto page_port = exthost_paths["webviewPort"].get<std::uint16_t>();
    program.call("exthost_page_set", {{"handle", "fuzz-page"}, {"html", "<p>page</p>"}, {"roots", nlohmann::json::array()}});
    out.push_back({.name = "extension web-view page server",
                   .port = page_port,
                   .waiting_cap = 128,
                   .answers = [page_port] {
                     auto answer = exchange(page_port,
                                            "GET /__zuvo/index.html HTTP/1.1\r\nHost: fuzz-page.localhost:" +
                                                std::to_string(page_port) + "\r\nConnection: close\r\n\r\n",
                                            std::chrono::seconds(10));
                     return answer.starts_with("HTTP/1.1 200");
                   }});
  } else {
    std::cerr << "exthost_paths answered " << exthost_paths.dump() << '\n';
  }

  // The receiver of voice commands is named by its discovery file, token and all.
  std::ifstream voice_file(program.data() / "voice" / (std::to_string(program.pid()) + ".json"));
  auto voice = nlohmann::json::parse(voice_file, nullptr, false);
  if (voice.is_object()) {
    std::uint16_t voice_port = voice.value("port", 0);
    std::string token = voice.value("token", "");
    auto offer = [voice_port](const std::string& bearer) {
      const std::string body = R"({"text":"   "})";
      return "POST /voice HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(voice_port) + "\r\nAuthorization: Bearer " +
             bearer + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    out.push_back({.name = "voice receiver",
                   .port = voice_port,
                   .waiting_cap = 16,
                   .answers =
                       [voice_port, token, offer] {
                         return exchange(voice_port, offer(token), std::chrono::seconds(10)).starts_with("HTTP/1.1 200");
                       },
                   .ran_without_key = past_token_check});
  }

  // The hooks receiver is the listener that refuses a hook call with a wrong token as 401.
  for (auto candidate : listening_ports(program.pid())) {
    bool known = false;
    for (const auto& server : out) known |= server.port == candidate;
    if (known) continue;
    if (exchange(candidate, hook_request(candidate, "0"), std::chrono::seconds(5)).starts_with("HTTP/1.1 401")) {
      out.push_back({.name = "hooks receiver",
                     .port = candidate,
                     .waiting_cap = 64,
                     .answers =
                         [candidate] {
                           return exchange(candidate, hook_request(candidate, "0"), std::chrono::seconds(10))
                               .starts_with("HTTP/1.1 401");
                         },
                     .ran_without_key = past_token_check});
      continue;
    }
    // The browser tools' endpoint is the listener that refuses an MCP call from a page (one with an
    // Origin) as 403; found before its token is checked, so a broken token check cannot hide it.
    auto from_page = mcp_request(candidate, "0");
    from_page.insert(from_page.find("\r\n") + 2, "Origin: http://127.0.0.1\r\n");
    if (exchange(candidate, from_page, std::chrono::seconds(5)).starts_with("HTTP/1.1 403")) {
      out.push_back({.name = "browser tools endpoint",
                     .port = candidate,
                     .answers =
                         [candidate] {
                           return exchange(candidate, mcp_request(candidate, "0"), std::chrono::seconds(10))
                               .starts_with("HTTP/1.1 401");
                         },
                     .ran_without_key = past_token_check});
    }
  }
  return out;
}

// Listeners of the program that no row above claims.
inline std::vector<LoopbackServer> unregistered_servers(ProgramUnderTest& program, const std::vector<LoopbackServer>& known) {
  std::vector<LoopbackServer> out;
  for (auto port : listening_ports(program.pid())) {
    bool claimed = false;
    for (const auto& server : known) claimed |= server.port == port;
    if (claimed) continue;
    out.push_back({.name = "unregistered listener " + std::to_string(port), .port = port, .answers = [port] {
                     return RawSocket(port).connected();
                   }});
  }
  return out;
}

}  // namespace zuvo::testing
