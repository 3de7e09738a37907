// For the update tests: a minisign key pair made by the real minisign, the fake HTTPS update
// server of tests/fixtures/update_server, and a slice configured against them.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/migrations.hpp"
#include "db/sqlite.hpp"
#include "platform/spawn.hpp"
#include "support/python_peer.hpp"
#include "support/temp_folder.hpp"
#include "test_paths.hpp"
#include "update/update_slice.hpp"

extern char** environ;

namespace zuvo::update::testing {

using zuvo::testing::TempFolder;

// Runs a program found on PATH to its end; its exit status, or -1 when it could not run.
inline int run_tool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A key pair of the real minisign (no password), and signatures made with it.
class MinisignKey {
 public:
  MinisignKey() {
    if (run_tool({"minisign", "-G", "-W", "-p", public_path().string(), "-s", secret_path().string()}) != 0) {
      throw std::runtime_error("minisign could not make a key pair (is the minisign package installed?)");
    }
  }
  // The public key file's text.
  std::string public_key() const { return read_file(public_path()); }
  // The key line alone, as the build carries it.
  std::string key_line() const {
    std::istringstream lines(public_key());
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    return line;
  }
  // The .minisig text for `bytes`, with `trusted` as its trusted comment; `legacy` signs the file
  // itself ("Ed") instead of its BLAKE2b-512 ("ED").
  std::string sign(std::string_view bytes, const std::string& trusted, bool legacy = false) const {
    auto file = folder_.path() / "signed.bin";
    write_file(file, bytes);
    std::vector<std::string> args = {"minisign", "-S", "-s", secret_path().string(), "-m", file.string(),
                                     "-x", (folder_.path() / "signed.minisig").string(), "-t", trusted};
    if (legacy) args.push_back("-l");
    if (run_tool(args) != 0) throw std::runtime_error("minisign could not sign");
    return read_file(folder_.path() / "signed.minisig");
  }
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  std::filesystem::path public_path() const { return folder_.path() / "key.pub"; }
  std::filesystem::path secret_path() const { return folder_.path() / "key.sec"; }
  TempFolder folder_;
};

// The fake update server on a port of its own; routes scripted, requests logged.
class FakeUpdateServer {
 public:
  FakeUpdateServer()
      // The certificates' folder and the script are there before the peer first reads them.
      : peer_((std::filesystem::create_directory(certs()), script(nlohmann::json::object()),
               ZUVO_SOURCE_DIR + "/tests/fixtures/update_server/update_server.py"),
              {"--script", script_path().string(), "--log", log_path().string(), "--certs", certs().string()},
              "the fake update server"),
        url_("https://127.0.0.1:" + peer_.port()) {}
  FakeUpdateServer(const FakeUpdateServer&) = delete;
  FakeUpdateServer& operator=(const FakeUpdateServer&) = delete;

  std::string url(std::string_view path) const { return url_ + std::string(path); }
  std::string ca_file() const { return (certs() / "ca.pem").string(); }
  // A file the routes may serve.
  std::string put_file(const std::string& name, std::string_view bytes) {
    auto path = folder_.path() / name;
    write_file(path, bytes);
    return path.string();
  }

  // {"GET /path": reply}; read again on every request.
  void script(const nlohmann::json& routes) {
    std::ofstream(script_path()) << nlohmann::json{{"routes", routes}}.dump();
  }
  std::vector<nlohmann::json> requests() const {
    return zuvo::testing::read_request_log(log_path());
  }

 private:
  std::filesystem::path certs() const { return folder_.path() / "certs"; }
  std::filesystem::path script_path() const { return folder_.path() / "script.json"; }
  std::filesystem::path log_path() const { return folder_.path() / "log.jsonl"; }

  TempFolder folder_;
  zuvo::testing::PythonPeer peer_;
  std::string url_;
};

inline std::shared_ptr<db::Database> migrated_database() {
  auto connection = db::Connection::open_memory().value();
  auto list = zuvo::migrations();
  for (std::uint32_t n = 1; n <= list.size(); ++n) {
    if (!zuvo::run_migration(connection, n, list[n - 1])) throw std::runtime_error("migration failed");
  }
  return std::make_shared<db::Database>(std::move(connection));
}

}  // namespace zuvo::update::testing
