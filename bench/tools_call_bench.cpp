// A tool call's round trip through the `mcp_call` command in this process (argument decoding, the
// server record, the rules, the audit row, the protocol client and the stdio connection) beside
// the reference: the protocol SDK's own Client calling the same server the same way, in Node
// (bench/tools_sdk_client.mjs). Both call server-everything's echo over stdio. Also
// start-to-tools-listed (`mcp_server_start`, which answers once the tools are listed) beside the
// SDK's connect plus listTools. The page's path adds the bridge's HTTP hop on top of this; that
// path and the HTTP transport are timed by bench/tools_roundtrip.mjs.
// Goal: the call round trip at most 1.2 times the SDK client's.
// Calls are taken in alternating blocks (ours, then the SDK's, and so on), so a change of load on
// the machine touches both alike.
// Run under a keyring (scripts/with-keyring): tools_call_bench [calls] [starts]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "../tests/support/temp_folder.hpp"
#include "state/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "db/database.hpp"
#include "platform/spawn.hpp"

namespace zuvo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlock = 50;

const std::filesystem::path kSourceRoot = ZUVO_SOURCE_DIR;
const std::filesystem::path kFixtures = kSourceRoot / "tests/fixtures/mcp";

double ms_since(Clock::time_point started) {
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

struct Figures {
  double median = 0;
  double p99 = 0;
};

Figures figures_of(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) {
    auto index = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size()))) - 1;
    return samples[std::min(samples.size() - 1, index)];
  };
  return {at(0.5), at(0.99)};
}

// The SDK client in a Node child, one request line and one answer line at a time.
class SdkReference {
 public:
  SdkReference() {
    auto spawned = platform::spawn_piped({.program = "env",
                                          .path = "/usr/bin/env",
                                          .args = {"node", (kSourceRoot / "bench/tools_sdk_client.mjs").string()},
                                          .env = platform::current_environment(),
                                          .pipe_stderr = false});
    if (!spawned) throw std::runtime_error(fmt::format("could not start node: {}", std::strerror(spawned.error())));
    child_ = std::move(*spawned);
    input_ = ::fdopen(child_.stdin_fd.release(), "w");
    output_ = ::fdopen(child_.stdout_fd.release(), "r");
    if (read_line() != "ready") throw std::runtime_error("the SDK client did not start");
  }
  ~SdkReference() {
    if (input_) std::fclose(input_);
    if (output_) std::fclose(output_);
    (void)platform::wait_child_exit(child_.pid);
    (void)platform::reap_child(child_.pid);
  }
  SdkReference(const SdkReference&) = delete;
  SdkReference& operator=(const SdkReference&) = delete;

  std::vector<double> calls(int count) { return ask(fmt::format("calls {}", count)).get<std::vector<double>>(); }
  double start() { return ask("start").get<double>(); }

 private:
  nlohmann::json ask(const std::string& request) {
    std::fputs((request + "\n").c_str(), input_);
    std::fflush(input_);
    return nlohmann::json::parse(read_line());
  }
  std::string read_line() {
    std::string line;
    for (int c = std::fgetc(output_); c != EOF && c != '\n'; c = std::fgetc(output_)) line.push_back(static_cast<char>(c));
    return line;
  }

  platform::PipedChild child_;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

// The program's command layer on a fresh database with server-everything saved and echo allowed.
struct Program {
  testing::TempFolder folder;
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  std::string server_id;
  int sequence = 0;

  Program() {
    state->db = std::make_shared<db::Database>(db_open(folder.path() / kDatabaseFileName).value());
    state->audit = std::make_shared<AuditWriter>(state->db);
    app->manage(state);
    auto saved = run("mcp_server_save", {{"input",
                                          {{"id", nullptr},
                                           {"name", "Everything"},
                                           {"transport", "stdio"},
                                           {"command", (kFixtures / "node_modules/.bin/mcp-server-everything").string()},
                                           {"args", {"stdio"}},
                                           {"env", nlohmann::json::array()},
                                           {"headers", nlohmann::json::array()},
                                           {"cwd", nullptr},
                                           {"url", nullptr},
                                           {"enabled", nullptr}}}});
    server_id = saved["id"].get<std::string>();
    run("tool_rule_set", {{"pattern", "mcp__*__echo"}, {"decision", "allow"}});
  }
  ~Program() { run("mcp_server_stop", {{"id", server_id}}); }

  nlohmann::ordered_json run(const std::string& name, nlohmann::json args) {
    auto handler = handler_of(name);
    auto answer = commands::Dispatcher::run_handler(app, handler, {name, std::move(args), std::nullopt, {}});
    if (!answer.ok) throw std::runtime_error(fmt::format("{}: {}", name, answer.value.dump()));
    return answer.value;
  }

  double call() {
    auto message = fmt::format("ours {}", sequence++);
    nlohmann::json args = {{"server", server_id},
                           {"tool", "echo"},
                           {"arguments", {{"message", message}}},
                           {"actor", {{"kind", "user"}}}};
    auto handler = handler_of("mcp_call");
    auto started = Clock::now();
    auto answer = commands::Dispatcher::run_handler(app, handler, {"mcp_call", std::move(args), std::nullopt, {}});
    auto took = ms_since(started);
    if (!answer.ok || answer.value["result"]["content"][0]["text"] != "Echo: " + message) {
      throw std::runtime_error("mcp_call: " + answer.value.dump());
    }
    return took;
  }

  double start() {
    run("mcp_server_stop", {{"id", server_id}});
    auto started = Clock::now();
    auto view = run("mcp_server_start", {{"id", server_id}});
    auto took = ms_since(started);
    if (view["toolCount"].get<int>() == 0) throw std::runtime_error("mcp_server_start listed no tools");
    return took;
  }

 private:
  static commands::Handler handler_of(const std::string& name) {
    for (const auto& binding : commands::all_bindings()) {
      if (binding.name == name) return binding.handler;
    }
    throw std::runtime_error("no command " + name);
  }
};

int run(int calls, int starts) {
  if (!std::filesystem::exists(kFixtures / "node_modules")) {
    fmt::print("skipped: tests/fixtures/mcp is not installed (scripts/setup runs npm ci there)\n");
    return 0;
  }
  Program program;
  SdkReference sdk;

  std::vector<double> our_starts;
  std::vector<double> their_starts;
  for (int i = 0; i < starts; ++i) {
    our_starts.push_back(program.start());
    their_starts.push_back(sdk.start());
  }

  for (int i = 0; i < 20; ++i) (void)program.call();
  (void)sdk.calls(20);
  std::vector<double> ours;
  std::vector<double> theirs;
  for (int done = 0; done < calls; done += kBlock) {
    int count = std::min(kBlock, calls - done);
    for (int i = 0; i < count; ++i) ours.push_back(program.call());
    auto block = sdk.calls(count);
    theirs.insert(theirs.end(), block.begin(), block.end());
  }

  auto our = figures_of(ours);
  auto their = figures_of(theirs);
  auto our_start = figures_of(our_starts);
  auto their_start = figures_of(their_starts);
  fmt::print("echo over stdio, {} calls (median / p99); start-to-tools-listed over {} starts\n", calls, starts);
  fmt::print("mcp_call, in process:           {:.3f} ms / {:.3f} ms\n", our.median, our.p99);
  fmt::print("SDK Client callTool:            {:.3f} ms / {:.3f} ms\n", their.median, their.p99);
  fmt::print("ratio (median, goal <= 1.2):    {:.2f}\n", our.median / their.median);
  fmt::print("mcp_server_start, tools listed: {:.1f} ms / {:.1f} ms\n", our_start.median, our_start.p99);
  fmt::print("SDK connect + listTools:        {:.1f} ms / {:.1f} ms\n", their_start.median, their_start.p99);
  return 0;
}

}  // namespace
}  // namespace zuvo

int main(int argc, char** argv) {
  try {
    return zuvo::run(argc > 1 ? std::stoi(argv[1]) : 1000, argc > 2 ? std::stoi(argv[2]) : 10);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tools_call_bench: %s\n", error.what());
    return 1;
  }
}
