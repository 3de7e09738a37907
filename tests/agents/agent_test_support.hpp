// A workspace with fake agent programs on PATH, a private home folder and a database, for tests of
// the preparation and the launch. The fakes record their arguments, working folder and the two
// token variables, then wait for one line of input and exit with code 3.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "agents/agent_search_env.hpp"
#include "support/scoped_env.hpp"
#include "terminals/terminal_test_support.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::agents::testing {

using zuvo::testing::ScopedEnvVar;
using zuvo::testing::TempDir;
namespace fs = std::filesystem;

// Each field ends in a NUL byte, so an argument with spaces or newlines comes back whole. The
// ${NAME+x} test also holds for a variable set to the empty string, which keeps empty apart from
// unset. The shell's own pid ($$) names the file, and the final mv makes it appear under that name
// only when complete; record_of relies on both.
constexpr const char* kRecordingAgent = R"SH(#!/bin/sh
out="$FAKE_AGENT_LOG.$$"
{
  printf 'cwd=%s\000' "$(pwd -P)"
  if [ -n "${ZUVO_HOOK_TOKEN+x}" ]; then printf 'hook=%s\000' "$ZUVO_HOOK_TOKEN"; fi
  if [ -n "${ZUVO_BROWSER_TOKEN+x}" ]; then printf 'browser=%s\000' "$ZUVO_BROWSER_TOKEN"; fi
  for a in "$@"; do printf 'arg=%s\000' "$a"; done
} > "$out.part"
mv "$out.part" "$out"
read line
exit 3
)SH";

// What one fake agent run saw.
struct AgentRecord {
  std::string cwd;
  // No value means the variable was not set for the program; an empty string means it was set to
  // nothing.
  std::optional<std::string> hook_token;
  std::optional<std::string> browser_token;
  std::vector<std::string> args;
};

// The temporary stream closes at the end of its statement, so the script is on disk before chmod
// and before a test can start it.
inline void write_program(const fs::path& path, const std::string& script) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << script;
  ::chmod(path.c_str(), 0755);
}

struct AgentWorld {
  // Members are built in this order: the paths need root, and log_var needs log. They go in
  // reverse, so app ends before the environment is restored.
  TempDir root;
  fs::path workspace = root / "ws";
  AgentSearchEnv search{root.path()};
  fs::path& bin = search.bin;
  fs::path& home = search.home;
  fs::path log = root / "agent-log";
  ScopedEnvVar claude_config{"CLAUDE_CONFIG_DIR", nullptr};
  ScopedEnvVar log_var{"FAKE_AGENT_LOG", log.c_str()};
  zuvo::testing::WorkspaceApp app;

  AgentWorld() {
    fs::create_directories(workspace / "sub");
    fs::create_directories(home);
    for (auto name : {"claude", "codex", "opencode", "aider"}) write_program(bin / name, kRecordingAgent);
  }
  ~AgentWorld() {
    // The fakes block on read, so their terminals are removed here, while app is still alive.
    for (const auto& info : terminals::terminal_list(*app.state->terminals)) {
      terminals::terminal_remove(app.state->terminals, info.id, {});
    }
  }

  AppState& state() { return *app.state; }

  // Gives nullopt when no record for pid appears within the wait.
  std::optional<AgentRecord> record_of(std::uint32_t pid) {
    fs::path file = log.string() + "." + std::to_string(pid);
    if (!terminals::testing::eventually([&] { return fs::exists(file); })) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AgentRecord record;
    std::size_t start = 0;
    for (auto end = bytes.find('\0'); end != std::string::npos; start = end + 1, end = bytes.find('\0', start)) {
      std::string field = bytes.substr(start, end - start);
      auto eq = field.find('=');
      // Cuts at the first equals sign: "arg=--mode=plan" gives the key "arg" and the value
      // "--mode=plan".
      auto key = field.substr(0, eq), value = field.substr(eq + 1);
      if (key == "cwd") record.cwd = value;
      else if (key == "hook") record.hook_token = value;
      else if (key == "browser") record.browser_token = value;
      else record.args.push_back(value);
    }
    return record;
  }

  std::int64_t add_teammate(const std::string& name, const std::string& role, const std::string& engine,
                            const std::string& folder = "", const std::string& brief = "",
                            const std::string& model = "") {
    // The lock is held until the return, so last_insert_rowid still refers to this insert.
    auto locked = state().db->lock();
    auto statement = locked->prepare(
                               "INSERT INTO agent_profiles (name, role, engine, brief, folder, model, created_ms, "
                               "updated_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, 1)")
                         .value();
    // The brief is number 4 and the folder number 5, the reverse of the parameter order.
    EXPECT_TRUE(statement.bind(1, name).bind(2, role).bind(3, engine).bind(4, brief).bind(5, folder).bind(6, model).run());
    return locked->last_insert_rowid();
  }
};

}  // namespace zuvo::agents::testing
