// Agents started in real terminals: the arguments, environment and working folder the program
// receives, the hooks settings file and token, the run row and the audit row.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "agent_test_support.hpp"
#include "agents/conversation_id.hpp"
#include "agents/detect_info.hpp"
#include "agents/hooks_settings.hpp"
#include "db/audit_log.hpp"
#include "db/settings_store.hpp"
#include "terminals/hook_state.hpp"

namespace zuvo::agents {
namespace {

using testing::AgentWorld;
using zuvo::testing::message;
using zuvo::testing::outcome;
using zuvo::testing::read_file;
namespace fs = std::filesystem;

// Defaults for a fresh Claude session; keys in `extra` replace or extend them. So {"agentId",
// "codex"} swaps the agent, while {"task", "hi"} adds a key the defaults lack.
nlohmann::json launch_args(nlohmann::json extra) {
  nlohmann::json args = {{"agentId", "claude"}, {"cols", 100}, {"rows", 30}, {"resume", false},
                         {"onEvent", "__CHANNEL__:5"}};
  for (auto& [key, value] : extra.items()) args[key] = value;
  return args;
}

// The database lock lasts until the return, so callers get rows they can read without it. The
// tests take the front row as the latest action.
std::vector<AuditRow> audit_rows(AppState& state) {
  auto locked = state.db->lock();
  return audit_list(*locked, 50).value();
}

// Every file below `dir` whose bytes contain `needle`.
std::vector<fs::path> files_containing(const fs::path& dir, const std::string& needle) {
  // Returning the paths instead of a bool makes a failed comparison print which files hold the
  // needle.
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && read_file(entry.path()).find(needle) != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// The started program waits for a line of input, so a run stays open until this newline reaches it
// and then ends with the exit code the tests expect, 3. A failed assertion here returns from this
// helper only; the calling test carries on.
void finish(AppState& state, std::uint32_t id) {
  ASSERT_TRUE(terminals::terminal_write_bytes(*state.terminals, id, "\n"));
}

// Pins the whole argument list of a Claude launch with hooks on, then follows the token through
// each place it could surface, and last repeats the launch to see what is reused and what is made
// anew.
TEST(AgentLaunch, ClaudeGetsHooksSettingsTokenAndChatFilesFolder) {
  AgentWorld world;
  world.app.open({world.workspace});
  auto& state = world.state();
  // Set before the launch because the port decides both the name and the content of the settings
  // file; with no port set, the launch leaves the hooks out.
  state.hooks_port.set(41234);

  auto answer = world.app.run("agent_launch", launch_args({{"task", "Fix the tests"}, {"mode", "plan"}}));
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  auto info = answer.value;
  auto record = world.record_of(info["pid"].get<std::uint32_t>());
  ASSERT_TRUE(record);

  auto settings_path = state.data_dir / "hooks" / "claude-hooks-41234.json";
  auto store = state.data_dir / "chats" / "files";
  // The exact count has to hold before the fixed indexes below are read. It also catches an
  // unexpected extra flag. The task is the one argument without a flag and comes last.
  ASSERT_EQ(record->args.size(), 5u) << ::testing::PrintToString(record->args);
  EXPECT_EQ(record->args[0], "--settings=" + settings_path.string());
  EXPECT_EQ(record->args[1], "--add-dir=" + store.string());
  EXPECT_EQ(record->args[2], "--permission-mode=plan");
  EXPECT_TRUE(record->args[3].starts_with("--session-id="));
  EXPECT_EQ(record->args[4], "Fix the tests");
  EXPECT_EQ(record->cwd, fs::canonical(world.workspace).string());
  EXPECT_TRUE(fs::is_directory(store));

  // The token is a fresh UUID in the child's environment, known to the terminals for the hook
  // receiver, and nowhere else: not in the answer, a file or the audit log.
  ASSERT_TRUE(record->hook_token);
  const auto& token = *record->hook_token;
  // The second half compares the token with a lower-cased copy of itself, so an upper-case letter
  // fails even if the format check accepts it.
  EXPECT_TRUE(is_conversation_id(token) && token == [&] {
    std::string lower = token;
    for (auto& c : lower) c = static_cast<char>(std::tolower(c));
    return lower;
  }()) << token;
  EXPECT_FALSE(record->browser_token);
  EXPECT_TRUE(terminals::hook_token_valid(*state.terminals, token));
  // Searching the serialized answer covers every field at once, including ones added later.
  EXPECT_EQ(info.dump().find(token), std::string::npos);
  EXPECT_EQ(files_containing(state.data_dir, token), std::vector<fs::path>{});

  EXPECT_EQ(read_file(settings_path), hooks_settings_content(41234));
  // The mask drops the file type bits that stat reports with the mode. What remains must be 0600:
  // the owner reads and writes, group and others get nothing.
  struct stat file_info {};
  ASSERT_EQ(::stat(settings_path.c_str(), &file_info), 0);
  EXPECT_EQ(file_info.st_mode & 0777, 0600u);

  EXPECT_EQ(info["agentId"], "claude");
  EXPECT_EQ(info["title"], "Claude Code");
  // The id in the answer is the one the program was given: the text after "--session-id=" in its
  // fourth argument.
  EXPECT_EQ(info["conversationId"], record->args[3].substr(std::string("--session-id=").size()));
  EXPECT_FALSE(info.contains("launchOutcome"));

  auto rows = audit_rows(state);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().action, "agent.launch");
  EXPECT_EQ(rows.front().target, info["cwd"].get<std::string>());
  EXPECT_EQ(rows.front().detail, "Claude Code: " + (world.bin / "claude").string());

  // A second launch leaves the file as it is but gets a token of its own.
  auto before = fs::last_write_time(settings_path);
  auto second = world.app.run("agent_launch", launch_args({}));
  ASSERT_TRUE(second.ok) << second.value.dump();
  auto second_record = world.record_of(second.value["pid"].get<std::uint32_t>());
  ASSERT_TRUE(second_record && second_record->hook_token);
  EXPECT_NE(*second_record->hook_token, token);
  EXPECT_EQ(fs::last_write_time(settings_path), before);
  EXPECT_EQ(second_record->args.size(), 3u);  // settings, chat files, session id: no task
}

TEST(AgentLaunch, HooksStayOffWhereTheyDoNotApply) {
  AgentWorld world;
  world.app.open({world.workspace});
  auto& state = world.state();
  // An inherited token must never reach an agent that was not given one.
  zuvo::testing::ScopedEnvVar inherited_hook("ZUVO_HOOK_TOKEN", "inherited");
  // Both variables are set in the test's own process, so an agent started with a plain copy of
  // that environment would show "inherited" in its record.
  zuvo::testing::ScopedEnvVar inherited_browser("ZUVO_BROWSER_TOKEN", "inherited");

  // EXPECT is used here because the lambda returns a value, and GoogleTest's ASSERT macros need a
  // void function. If no record appears, value() throws and ends the test.
  auto launch = [&](const std::string& agent) {
    auto answer = world.app.run("agent_launch", launch_args({{"agentId", agent}}));
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    return world.record_of(answer.value["pid"].get<std::uint32_t>()).value();
  };
  // Checks the environment and the arguments together: a token without the settings flag, or the
  // flag without a token, would both be half-enabled hooks.
  auto expect_no_hooks = [&](const testing::AgentRecord& record) {
    EXPECT_FALSE(record.hook_token);
    EXPECT_FALSE(record.browser_token);
    for (const auto& arg : record.args) EXPECT_FALSE(arg.starts_with("--settings")) << arg;
  };

  // No receiver port: no settings argument and no file.
  expect_no_hooks(launch("claude"));
  // This has to be checked before a port is set, since the Claude launches further down do create
  // the folder.
  EXPECT_FALSE(fs::exists(state.data_dir / "hooks"));

  // With a port available from here on, missing hooks can no longer be put down to the port: first
  // the agent, then the user's setting is the cause.
  state.hooks_port.set(5000);
  // Codex has no settings flag and no chat files argument.
  auto codex = launch("codex");
  expect_no_hooks(codex);
  // With no task, mode or model given, Codex is started with no arguments at all.
  EXPECT_EQ(codex.args, std::vector<std::string>{});

  // Turned off by the user; any value other than false leaves them on.
  for (auto [value, on] : std::vector<std::pair<nlohmann::json, bool>>{{false, false}, {"false", true}, {true, true}}) {
    {
      // The inner block gives the database back before the launch, which uses it as well, to read
      // this setting and to write its audit row.
      auto locked = state.db->lock();
      ASSERT_TRUE(settings_write(*locked, "user", "agents.claudeHooks", value));
    }
    auto record = launch("claude");
    // The JSON string "false" is not the boolean false, so the second pass expects a token; the
    // first pass, with the real boolean, expects none.
    EXPECT_EQ(record.hook_token.has_value(), on) << value;
    if (!on) expect_no_hooks(record);
  }
}

// The last detection's flag check: a settings flag the installed version lacks turns the hooks
// off; a mode or effort its help text refuses is refused before anything starts.
TEST(AgentLaunch, FlagCheckOfTheLastDetectionApplies) {
  AgentWorld world;
  world.app.open({world.workspace});
  auto& state = world.state();
  state.hooks_port.set(5001);
  // The result of a detection is built by hand and put in the cache, so the test controls exactly
  // which flags and values count as unavailable.
  FlagCheck check;
  check.source = "`claude --help` of 1.0.0 (Claude Code)";
  // The key is the refused value and the text is the reason, which reappears word for word at the
  // end of the refusal expected below.
  check.modes_unavailable["plan"] = "`claude --help` does not list plan for --permission-mode (it lists default)";
  check.efforts_unavailable["max"] = "`claude --help` does not list --effort";
  // A missing settings flag is handled differently from a refused mode: the launch goes ahead
  // without hooks instead of failing.
  check.missing = {"--settings"};
  AgentInfo claude;
  claude.id = "claude";
  claude.found.flag_check = check;
  {
    std::lock_guard lock(state.agents_cache.lock);
    state.agents_cache.agents = std::vector<AgentInfo>{claude};
  }

  for (auto [key, value, text] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"mode", "plan",
            "invalid input: the installed Claude Code cannot take this execution mode: `claude --help` does not list "
            "plan for --permission-mode (it lists default)"},
           {"effort", "max",
            "invalid input: the installed Claude Code cannot take this reasoning effort: `claude --help` does not "
            "list --effort"}}) {
    // Each pass changes one option, so a refusal can come only from that option.
    auto refused = world.app.run("agent_launch", launch_args({{key, value}}));
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(message(refused), text);
  }
  EXPECT_TRUE(terminals::terminal_list(*state.terminals).empty());

  // The check lists what is unavailable, not what is allowed: "auto" and "high" are in neither map
  // and go through.
  auto answer = world.app.run("agent_launch", launch_args({{"mode", "auto"}, {"effort", "high"}}));
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  auto record = world.record_of(answer.value["pid"].get<std::uint32_t>()).value();
  EXPECT_FALSE(record.hook_token);
  // Looking at the first argument is enough, because the settings flag leads the list when hooks
  // are on.
  EXPECT_FALSE(record.args.front().starts_with("--settings")) << record.args.front();
  EXPECT_FALSE(fs::exists(state.data_dir / "hooks"));
}

TEST(AgentLaunch, TeammateRunIsRecordedAndEndedWithTheExitCode) {
  AgentWorld world;
  world.app.open({world.workspace});
  auto& state = world.state();
  // The role shows up in the title, the folder as the working folder, and the brief and model in
  // the arguments checked below.
  auto ann = world.add_teammate("Ann", "Reviewer", "codex", "sub", "Review only", "gpt-5");

  // The teammate's engine wins over the requested agent; its folder over the requested one.
  auto answer = world.app.run("agent_launch", launch_args({{"profileId", ann}, {"task", "  check it  "}}));
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  auto info = answer.value;
  auto record = world.record_of(info["pid"].get<std::uint32_t>());
  ASSERT_TRUE(record);
  // Brief and task are joined by a blank line into one argument, and the task is trimmed first: "
  // check it  " becomes "check it".
  EXPECT_EQ(record->args, (std::vector<std::string>{"--model=gpt-5", "Review only\n\ncheck it"}));
  EXPECT_EQ(record->cwd, fs::canonical(world.workspace / "sub").string());
  EXPECT_EQ(info["title"], "Ann \u00B7 Reviewer");
  EXPECT_EQ(info["agentId"], "codex");
  EXPECT_EQ(info["profileId"], ann);
  EXPECT_TRUE(info["conversationId"].is_null());  // Codex names no new conversation

  auto rows = audit_rows(state);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().detail, "Ann (Codex CLI): " + (world.bin / "codex").string());

  // Locks and queries anew on each call, so polling leaves the database free in between for the
  // run's end to be written. The query has no filter and relies on this test starting a single
  // run.
  auto run_row = [&] {
    auto locked = state.db->lock();
    auto statement = locked->prepare("SELECT profile_id, engine, cwd, task, ended_ms IS NOT NULL, exit_code, "
                                     "end_reason FROM agent_runs")
                         .value();
    EXPECT_TRUE(statement.step().value());
    // The tuple follows the column order, so the indexes used with std::get further down are the
    // column numbers: 4 is ended, 5 the exit code, 6 the reason.
    return std::tuple(statement.column_int(0), statement.column_text(1), statement.column_text(2),
                      statement.column_optional_text(3), statement.column_int(4) != 0,
                      statement.column_optional_int(5), statement.column_optional_text(6));
  };
  auto [profile, engine, cwd, task, ended, code, reason] = run_row();
  EXPECT_EQ(profile, ann);
  EXPECT_EQ(engine, "codex");
  EXPECT_EQ(cwd, info["cwd"].get<std::string>());
  EXPECT_EQ(task, "check it");
  // Certain at this point, since the program is still waiting for the newline that finish sends.
  EXPECT_FALSE(ended);

  finish(state, info["id"].get<std::uint32_t>());
  // The end of a run is recorded some time after the program exits, not within the call that sends
  // the newline, hence the polling.
  ASSERT_TRUE(terminals::testing::eventually([&] { return std::get<4>(run_row()); }));
  auto ended_row = run_row();
  EXPECT_EQ(std::get<5>(ended_row), 3);
  EXPECT_EQ(std::get<6>(ended_row), "exited");
}

TEST(AgentLaunch, TeammateGetsItsMemoryAfterItsBrief) {
  AgentWorld world;
  world.app.open({world.workspace});
  auto& state = world.state();
  auto rex = world.add_teammate("Rex", "", "claude", "sub", "Review only", "opus");
  // A second teammate on the same engine, there to own an entry that must stay out of Rex's
  // prompt.
  auto other = world.add_teammate("Bo", "", "claude");
  // Returns the id of the new entry, which the audit row is later expected to name.
  auto add = [&](const std::string& scope, std::int64_t teammate, const std::string& kind, const std::string& text) {
    auto answer = world.app.run("memory_add", {{"scope", scope}, {"scopeId", std::to_string(teammate)}, {"kind", kind},
                                               {"text", text}});
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    return answer.value["entry"]["id"].get<std::int64_t>();
  };
  // Added before Rex's own entry, yet expected after it in the prompt, so the order there cannot
  // come from the order of adding.
  auto folder_note = add("workspace", 0, "note", "Use npm.");
  auto own = add("agent", rex, "verified", "Owns the parser.\nAsk before renaming.");
  add("agent", other, "note", "Not Rex's.");

  auto answer = world.app.run("agent_launch", launch_args({{"profileId", rex}}));
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  auto record = world.record_of(answer.value["pid"].get<std::uint32_t>());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->cwd, fs::canonical(world.workspace / "sub").string());
  // Found by its prefix because this test does not depend on where the flag stands in the list.
  auto brief = std::find_if(record->args.begin(), record->args.end(),
                            [](const std::string& arg) { return arg.starts_with("--append-system-prompt="); });
  // Must stop the test on failure, as the iterator is dereferenced right after.
  ASSERT_NE(brief, record->args.end()) << ::testing::PrintToString(record->args);
  EXPECT_TRUE(brief->starts_with("--append-system-prompt=Review only\n\nMemory from ZUVOFORGE"));
  // The line break inside Rex's entry is kept and the next line indented by two spaces, so it
  // still reads as part of its bullet. Each entry names its scope: "agent" appears as [teammate],
  // "workspace" as [folder].
  EXPECT_TRUE(brief->ends_with("\n\nVerified:\n- [teammate] Owns the parser.\n  Ask before renaming."
                               "\n\nNotes:\n- [folder] Use npm."));
  EXPECT_EQ(brief->find("Not Rex's"), std::string::npos);
  EXPECT_NE(std::find(record->args.begin(), record->args.end(), "--model=opus"), record->args.end());
  // The audit row names the entries by id, in the order of the prompt, and does not carry their
  // text.
  EXPECT_EQ(audit_rows(state).front().detail, "Rex (Claude Code): " + (world.bin / "claude").string() +
                                                  "; memory entries " + std::to_string(own) + ", " +
                                                  std::to_string(folder_note));

  finish(state, answer.value["id"].get<std::uint32_t>());
  auto ended = [&] {
    auto locked = state.db->lock();
    // All conditions sit in one query, so the count reaches 1 only when reason, exit code and
    // teammate are right in the same row.
    return zuvo::testing::query_int(*locked, "SELECT COUNT(*) FROM agent_runs WHERE end_reason = 'exited' AND "
                                             "exit_code = 3 AND profile_id = " + std::to_string(rex));
  };
  EXPECT_TRUE(terminals::testing::eventually([&] { return ended() == 1; }));
}

TEST(AgentLaunch, AStartThatFailsEndsTheRunAndWritesNoAudit) {
  AgentWorld world;
  world.app.open({world.workspace});
  auto& state = world.state();
  // Found and executable, but its interpreter does not exist: the start itself fails.
  testing::write_program(world.bin / "claude", "#!/nonexistent/interpreter\n");
  // Launching through a teammate is what gives this test a run row to inspect.
  auto ann = world.add_teammate("Ann", "", "claude");

  auto answer = world.app.run("agent_launch", launch_args({{"profileId", ann}}));
  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(outcome(answer), "Terminal") << answer.value.dump();
  // Held to the end of the test, which is why the audit log is counted through this same lock
  // instead of through audit_rows, which would ask for it again.
  auto locked = state.db->lock();
  auto statement = locked->prepare("SELECT exit_code, end_reason FROM agent_runs").value();
  // A row must exist although nothing ran: the run is recorded and then closed. Its exit code
  // stays null because no program ran to return one.
  ASSERT_TRUE(statement.step().value());
  EXPECT_TRUE(statement.is_null(0));
  EXPECT_EQ(statement.column_text(1), "failed to start");
  auto count = locked->prepare("SELECT COUNT(*) FROM audit_log WHERE action = 'agent.launch'").value();
  // COUNT(*) yields a row even when nothing matches, so the step succeeds and the zero is read
  // from the column.
  ASSERT_TRUE(count.step().value());
  EXPECT_EQ(count.column_int(0), 0);
}

TEST(AgentLaunch, RefusalsComeBeforeAnythingStarts) {
  AgentWorld world;
  world.app.open({world.workspace});
  struct Case {
    nlohmann::json args;
    std::string kind;
    std::string message;
  };
  // Agent ids are case-sensitive, so "Claude" is unknown, whereas "gemini" is a known agent whose
  // program was not found; the two give different kinds of error.
  const Case cases[] = {
      {launch_args({{"agentId", "Claude"}}), "InvalidInput", "invalid input: unknown agent: Claude"},
      {launch_args({{"agentId", "gemini"}}), "NotFound",
       "not found: Gemini CLI is not installed (npm install -g @google/gemini-cli)"},
      {launch_args({{"agentId", "aider"}, {"task", "hi"}}), "InvalidInput",
       "invalid input: Aider has no documented way to start an interactive session with a first message; launch it "
       "without a brief or task"},
      {launch_args({{"agentId", "opencode"}, {"model", "x"}}), "InvalidInput",
       "invalid input: OpenCode has no documented model flag"},
      {launch_args({{"cwd", "/"}}), "OutsideWorkspace", "path is outside the open workspace: /"},
      {launch_args({{"profileId", 999}}), "NotFound", "not found: teammate 999"},
  };
  // All cases share one world, so the checks after the loop cover every refusal together.
  for (const auto& c : cases) {
    auto answer = world.app.run("agent_launch", c.args);
    ASSERT_FALSE(answer.ok) << c.args.dump();
    EXPECT_EQ(outcome(answer), c.kind) << c.args.dump();
    EXPECT_EQ(message(answer), c.message);
  }
  // An unlisted mode fails while the arguments are being read, so its message names the field and
  // the command. Only the start of the text is compared.
  auto bad_mode = world.app.run("agent_launch", launch_args({{"mode", "acceptEdits"}}));
  ASSERT_FALSE(bad_mode.ok);
  EXPECT_TRUE(message(bad_mode).starts_with("invalid args `mode` for command `agent_launch`")) << message(bad_mode);
  EXPECT_TRUE(terminals::terminal_list(*world.state().terminals).empty());
  // Other actions may leave rows of their own, so an empty log is not required, only that the
  // latest row is not a launch.
  EXPECT_TRUE(audit_rows(world.state()).empty() || audit_rows(world.state()).front().action != "agent.launch");
}

}  // namespace
}  // namespace zuvo::agents
