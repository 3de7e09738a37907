// agents_detect with the fake agent programs on a private PATH and home folder: every agent in
// catalogue order with its version, sign-in and flag check, the cache, and single probes under the
// fakes' variants (missing flags, failing versions, unreadable help).
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <list>

#include <fmt/format.h>

#include "agents/agent_search_env.hpp"
#include "agents/detect.hpp"
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "support/scoped_env.hpp"
#include "workspace/workspace_fixture.hpp"
#include "test_paths.hpp"

namespace zuvo::agents {
namespace {

using nlohmann::json;
using zuvo::testing::ScopedEnvVar;
using zuvo::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The order matters: tests index the answer by position, so agents[1] is codex, agents[4] opencode
// and agents[6] aider. It is also the default set of installed fakes.
constexpr const char* kAgentIds[] = {"claude", "codex", "gemini", "cursor-agent", "opencode", "copilot", "aider"};

// A log that does not exist yet counts as 0 lines, because the first getline fails.
std::size_t line_count(const fs::path& file) {
  std::ifstream in(file);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// A private PATH holding the chosen fakes (links to the shared fixture), a home folder and no
// API-key variables but GH_TOKEN and an empty ANTHROPIC_API_KEY.
struct DetectWorld {
  // Declared first because search and log are built from it; members are destroyed in reverse, so
  // the folder outlives the variables that point into it.
  TempDir root;
  testing::AgentSearchEnv search{root.path()};
  // These references point into this object's own search, which therefore has to be declared above
  // them.
  fs::path& bin = search.bin;
  fs::path& home = search.home;
  fs::path log = root / "agents.log";
  // Reads log, so it must stay below it. The tests count the lines of this file to learn how many
  // fakes ran.
  ScopedEnvVar log_var{"FAKE_AGENT_LOG", log.c_str()};
  ScopedEnvVar variant{"FAKE_AGENT_VARIANT", nullptr};
  // A list builds each guard in place and does not move it as more are added, unlike a growing
  // vector.
  std::list<ScopedEnvVar> keys;

  // Left out, the argument installs the whole set; an empty vector installs none, which is why the
  // tests pass one explicitly.
  explicit DetectWorld(std::vector<std::string> installed = {std::begin(kAgentIds), std::end(kAgentIds)}) {
    fs::create_directories(bin);
    fs::create_directories(home / ".claude");
    // Gives claude a sign-in to find, whether or not its program is installed.
    std::ofstream(home / ".claude/.credentials.json") << "{}";
    for (const auto& id : installed) {
      // The link carries the agent's id, so a search of the private PATH meets the fake under its
      // usual program name.
      fs::create_symlink(fmt::format("{}/tests/fixtures/agents/bin/{}", ZUVO_SOURCE_DIR, id), bin / id);
    }
    // Removed so that keys from the machine running the tests cannot turn an expected "notFound"
    // into "found".
    for (auto name : {"OPENAI_API_KEY", "GEMINI_API_KEY", "GOOGLE_API_KEY", "CURSOR_API_KEY", "GITHUB_TOKEN"}) {
      keys.emplace_back(name, nullptr);
    }
    keys.emplace_back("ANTHROPIC_API_KEY", "");
    // This is what makes copilot "found"; with GITHUB_TOKEN removed, the expected detail can name
    // GH_TOKEN.
    keys.emplace_back("GH_TOKEN", "gh-secret");
  }
};

// Each test builds its own, so the agents cache starts out fresh. The state is kept as a member as
// well, which lets a test look into that cache after a call.
struct Harness {
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  Harness() { app->manage(state); }

  // Finds the handler by its command name and runs it through the dispatcher, so the check of the
  // arguments and the JSON answer are covered along with the detection.
  commands::Reply detect(json args) {
    for (const auto& binding : commands::agent_detect_commands()) {
      if (binding.name == "agents_detect") {
        return commands::Dispatcher::run_handler(app, binding.handler,
                                                 commands::Invocation{"agents_detect", std::move(args), {}, {}});
      }
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a reply still has
    // to be returned.
    ADD_FAILURE() << "agents_detect is not bound";
    return commands::Reply::success();
  }
};

TEST(AgentsDetect, FindsEveryFakeInCatalogueOrder) {
  DetectWorld world;
  Harness h;
  auto reply = h.detect({{"refresh", false}});
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  const auto& agents = reply.value;
  // An ASSERT, because the loop below indexes seven entries.
  ASSERT_EQ(agents.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(agents[i]["id"], kAgentIds[i]);
    // The path is the link in the private folder, not the fixture it points to.
    EXPECT_EQ(agents[i]["path"], (world.bin / kAgentIds[i]).string());
  }

  const auto& claude = agents[0];
  const std::vector<std::string> keys = {"id", "name", "vendor", "path", "version", "versionError", "auth",
                                         "authDetail", "resumeSupported", "noninteractive", "installHint",
                                         "acceptsPrompt", "acceptsBriefFlag", "acceptsModel", "modeArgs",
                                         "planNote", "effortArgs", "resumeById", "namesConversations", "canFork",
                                         "flagCheck"};
  // Collects the keys as they come, so the comparison pins their order as well as their names; a
  // new field has to be added at its place in the list.
  std::vector<std::string> order;
  for (const auto& item : claude.items()) order.push_back(item.key());
  EXPECT_EQ(order, keys);
  EXPECT_EQ(claude["version"], "2.1.3 (Claude Code)");
  EXPECT_EQ(claude["versionError"], nullptr);
  // An empty ANTHROPIC_API_KEY does not count; the credentials file does.
  EXPECT_EQ(claude["auth"], "found");
  EXPECT_EQ(claude["authDetail"], "~/.claude/.credentials.json exists");
  // Comparing the dumped text also pins the order of the keys within the flag check.
  EXPECT_EQ(claude["flagCheck"].dump(),
            R"j({"source":"`claude --help` of 2.1.3 (Claude Code)","error":null,"modesUnavailable":{},)j"
            R"j("effortsUnavailable":{},"effortsUnchecked":false,"missing":[]})j");
  // These follow from the empty "missing" list above: no flag was found absent, so no ability is
  // switched off.
  for (auto key : {"acceptsModel", "resumeSupported", "resumeById", "namesConversations", "canFork", "acceptsBriefFlag"}) {
    EXPECT_EQ(claude[key], true) << key;
  }
  EXPECT_EQ(claude["modeArgs"]["editAuto"], json::array({"--permission-mode=acceptEdits"}));
  // The efforts come out in alphabetical order, not by strength.
  EXPECT_EQ(claude["effortArgs"].dump(),
            R"({"high":["--effort=high"],"low":["--effort=low"],"max":["--effort=max"],"medium":["--effort=medium"],)"
            R"("xhigh":["--effort=xhigh"]})");

  const auto& codex = agents[1];
  EXPECT_EQ(codex["version"], "codex-cli 0.77.0");
  // The private home has no .codex folder and OPENAI_API_KEY is removed, so neither kind of
  // sign-in exists.
  EXPECT_EQ(codex["auth"], "notFound");
  EXPECT_EQ(codex["authDetail"], "no ~/.codex/auth.json and no API key variable");
  // Two help texts are named as the source, since codex has a resume subcommand with flags of its
  // own.
  EXPECT_EQ(codex["flagCheck"]["source"], "`codex --help` and `codex resume --help` of codex-cli 0.77.0");
  EXPECT_EQ(codex["flagCheck"]["error"], nullptr);
  EXPECT_EQ(codex["flagCheck"]["modesUnavailable"], json::object());
  // --config names no values, so no effort can be checked.
  EXPECT_EQ(codex["flagCheck"]["effortsUnchecked"], true);
  EXPECT_EQ(codex["flagCheck"]["missing"], json::array());
  EXPECT_EQ(codex["resumeSupported"], true);
  EXPECT_EQ(codex["resumeById"], true);
  // Just the type is checked, so the wording of the note may change without touching this test.
  EXPECT_EQ(codex["planNote"].is_string(), true);

  struct Other {
    const char* id;
    const char* version;
    const char* auth;
    // JSON and not a string, because some agents answer null here.
    json detail;
  };
  const Other others[] = {
      {"gemini", "0.22.5", "notFound", "no ~/.gemini/oauth_creds.json and no API key variable"},
      {"cursor-agent", "2025.11.25-d5b3271", "unknown", nullptr},
      {"opencode", "1.0.150", "unknown", nullptr},
      {"copilot", "0.0.369", "found", "GH_TOKEN is set"},
      {"aider", "aider 0.86.1", "unknown", nullptr},
  };
  for (std::size_t i = 0; i < std::size(others); ++i) {
    // The offset skips claude and codex, which were checked above: i = 0 is gemini at agents[2], i
    // = 4 is aider at agents[6].
    const auto& agent = agents[i + 2];
    EXPECT_EQ(agent["version"], others[i].version) << others[i].id;
    EXPECT_EQ(agent["auth"], others[i].auth) << others[i].id;
    EXPECT_EQ(agent["authDetail"], others[i].detail) << others[i].id;
    // None of these five has a flag check or mode arguments; both fields are null, not empty
    // objects.
    EXPECT_EQ(agent["flagCheck"], nullptr) << others[i].id;
    EXPECT_EQ(agent["modeArgs"], nullptr) << others[i].id;
  }
  EXPECT_EQ(agents[4]["acceptsModel"], false);  // opencode has no model flag
  EXPECT_EQ(agents[6]["acceptsPrompt"], false);
}

TEST(AgentsDetect, AnswersFromTheCacheUntilARefresh) {
  // With a single agent installed, the number of runs can be stated exactly.
  DetectWorld world(std::vector<std::string>{"claude"});
  Harness h;
  auto first = h.detect({{"refresh", false}});
  ASSERT_TRUE(first.ok);
  auto runs = line_count(world.log);
  EXPECT_EQ(runs, 2u);  // claude --version, claude --help

  // A newly installed agent is not seen, and no process starts, until a refresh.
  fs::create_symlink(fmt::format("{}/tests/fixtures/agents/bin/codex", ZUVO_SOURCE_DIR), world.bin / "codex");
  auto cached = h.detect({{"refresh", false}});
  EXPECT_EQ(cached.value, first.value);
  // An equal answer alone would not prove that the cache was used; the unchanged log shows that no
  // fake ran.
  EXPECT_EQ(line_count(world.log), runs);

  auto fresh = h.detect({{"refresh", true}});
  ASSERT_TRUE(fresh.ok);
  EXPECT_EQ(fresh.value[1]["version"], "codex-cli 0.77.0");
  // Checked as "more than before", so the test does not depend on how many runs a refresh takes.
  EXPECT_GT(line_count(world.log), runs);
  // The refresh also renews the stored cache, not just the reply it returns.
  EXPECT_EQ(h.state->agents_cache.flag_check_of("codex")->source,
            "`codex --help` and `codex resume --help` of codex-cli 0.77.0");
  // gemini is not installed in this world, so the cache has no flag check for it.
  EXPECT_FALSE(h.state->agents_cache.flag_check_of("gemini"));

  // The refresh argument is required: leaving it out is refused, not read as false.
  auto refused = h.detect(json::object());
  EXPECT_FALSE(refused.ok);
}

TEST(AgentsDetect, NothingInstalledStillListsSeven) {
  DetectWorld world(std::vector<std::string>{});
  Harness h;
  auto reply = h.detect({{"refresh", true}});
  ASSERT_TRUE(reply.ok);
  // Agents that are not installed keep their entries, so a reader of the list can rely on its
  // length.
  ASSERT_EQ(reply.value.size(), 7u);
  for (const auto& agent : reply.value) {
    // A missing program is not an error: versionError is null too.
    for (auto key : {"path", "version", "versionError", "flagCheck"}) EXPECT_EQ(agent[key], nullptr) << agent["id"];
  }
  EXPECT_EQ(reply.value[0]["auth"], "found");  // the sign-in check runs all the same
}

// "flagCheck.missing" as a JSON pointer.
json::json_pointer pointer_of(std::string key) {
  std::ranges::replace(key, '.', '/');
  return json::json_pointer("/" + key);
}

// One probe of one fake under a variant.
struct VariantCase {
  std::string id;
  std::string variant;
  json expected;  // keys of the record or of its flag check ("flagCheck.key") that must match
};

// Probes one agent per case and compares the listed keys alone, so a case states what its variant
// changes. The case whose version cannot be read expects resumeById to stay true with nothing
// missing: a flag that was not checked does not count as absent. Missing flags are expected as
// --model, --settings even though that variant names them the other way round.
TEST(AgentProbe, FakeVariants) {
  // The shared end of two expected messages; auto and manual are not in this list, which is why
  // those two modes are reported.
  const std::string claude_modes = "(it lists acceptEdits, bypassPermissions, default, plan)";
  const VariantCase cases[] = {
      {"claude", "without=--resume",
       {{"flagCheck.missing", {"--resume"}}, {"resumeById", false}, {"canFork", false}, {"namesConversations", true}}},
      {"claude", "without=--settings,without=--model",
       {{"flagCheck.missing", {"--model", "--settings"}}, {"acceptsModel", false}}},
      {"claude", "without=--continue", {{"flagCheck.missing", {"--continue"}}, {"resumeSupported", false}}},
      {"claude", "old-modes",
       {{"flagCheck.modesUnavailable",
         {{"auto", "`claude --help` does not list auto for --permission-mode " + claude_modes},
          {"manual", "`claude --help` does not list manual for --permission-mode " + claude_modes}}}}},
      {"claude", "effort-free", {{"flagCheck.effortsUnchecked", true}, {"flagCheck.effortsUnavailable", json::object()}}},
      {"claude", "without=--effort",
       {{"flagCheck.effortsUnchecked", false},
        {"flagCheck.effortsUnavailable.low", "`claude --help` does not list --effort"}}},
      {"claude", "help-colour", {{"flagCheck.error", nullptr}, {"flagCheck.missing", json::array()}}},
      {"claude", "version-fails",
       {{"version", nullptr},
        {"versionError", "exited with exit code: 1: usage: claude [options]"},
        {"flagCheck.source", "`claude --help` of an unknown version"},
        {"flagCheck.error", "not checked: the version could not be read"},
        {"flagCheck.missing", json::array()},
        {"resumeById", true}}},
      {"claude", "version-silent-fail", {{"versionError", "exited with exit code: 2"}}},
      {"claude", "version-exit1", {{"version", "2.1.3 (Claude Code)"}, {"versionError", nullptr}}},
      {"claude", "version-stderr", {{"version", "2.1.3 (Claude Code)"}, {"flagCheck.error", nullptr}}},
      {"claude", "version-foreign",
       {{"flagCheck.error", "not checked: \"9.9.9 (Other Tool)\" is not a version line ZUVO recognises as Claude Code's"}}},
      {"claude", "help-stderr",
       {{"flagCheck.error", "not checked: the output of `claude --help` could not be read as a help text"}}},
      {"claude", "help-hang", {{"flagCheck.error", "not checked: `claude --help` failed (no answer within 10s)"}}},
      {"claude", "version-hang", {{"versionError", "no answer within 10s"}, {"version", nullptr}}},
      {"codex", "without-resume=--last", {{"flagCheck.missing", {"resume --last"}}, {"resumeSupported", false}}},
      {"codex", "without-resume=--model",
       {{"flagCheck.missing", {"--model"}}, {"acceptsModel", false}, {"resumeSupported", true}}},
      {"codex", "old-modes",
       {{"flagCheck.modesUnavailable",
         {{"editAuto", "`codex --help` does not list untrusted for --ask-for-approval (it lists on-failure, on-request, never)"},
          {"manual", "`codex --help` does not list untrusted for --ask-for-approval (it lists on-failure, on-request, never)"},
          {"plan", "`codex --help` does not list untrusted for --ask-for-approval (it lists on-failure, on-request, never)"}}}}},
  };
  // Each case gets a folder with a wrapper that starts the fake under its variant, so that the
  // probes can run side by side.
  DetectWorld world(std::vector<std::string>{});
  // All wrappers are written before any probe starts: a program started meanwhile would inherit
  // an open wrapper and make it unrunnable while it lives.
  std::vector<fs::path> dirs;
  // The index ties the arrays together: cases[i] is written to dirs[i] and later read from
  // probes[i].
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    dirs.push_back(world.root / fmt::format("case{}", i));
    fs::create_directories(dirs.back());
    // Named after the agent, so that a probe searching this folder finds the wrapper as the
    // agent's program.
    auto wrapper = dirs.back() / cases[i].id;
    // The variant is set inside the script because the test's own environment is shared by the
    // probes running side by side. exec replaces the shell, so no extra process stands between
    // probe and fake. The stream is a temporary and closes at the end of this statement.
    std::ofstream(wrapper) << fmt::format("#!/bin/sh\nFAKE_AGENT_VARIANT='{}' exec {}/tests/fixtures/agents/bin/{} \"$@\"\n",
                                          cases[i].variant, ZUVO_SOURCE_DIR, cases[i].id);
    // A newly written file is not executable, so the wrapper could not be started without this.
    fs::permissions(wrapper, fs::perms::owner_all);
  }
  // Futures from std::async wait in their destructors, and these are destroyed before world, so a
  // test that stops early does not remove the folders under a running probe.
  std::vector<std::future<json>> probes;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto* entry = agent_catalogue_get(cases[i].id);
    // An ASSERT, because the probe below dereferences the entry.
    ASSERT_TRUE(entry);
    // launch::async forces a thread per probe; a deferred one would run inside get(), and the
    // cases that wait out the 10s limit would add up. The folder and home are captured as copies.
    probes.push_back(std::async(std::launch::async, [entry, dir = dirs[i], home = world.home] {
      // Searching just this case's folder keeps the other wrappers out of sight. The plain json
      // type matches that of the expected values and compares objects regardless of key order.
      return json(to_json(agent_probe(*entry, {dir}, home)));
    }));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto info = probes[i].get();
    for (const auto& [key, value] : cases[i].expected.items()) {
      // at() throws for a key that does not exist, so a misspelt or dropped field fails the test
      // instead of passing as null.
      EXPECT_EQ(info.at(pointer_of(key)), value) << cases[i].id << " " << cases[i].variant << " " << key;
    }
  }
}

}  // namespace
}  // namespace zuvo::agents
