// The terminal commands as the front end calls them: argument limits, unknown ids and the shapes
// of their answers and channel messages.
#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "terminal_test_support.hpp"

namespace zuvo::commands {
namespace {

// Keeps the messages sent to each channel, in order, so a test can look at them after the fact.
// Terminal output arrives while the test itself runs, so both the writing and the reading side
// take the mutex. Plain events and raw bytes are dropped.
class RecordingHub final : public EventHub {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void channel_send(std::uint32_t channel, const nlohmann::json& message) override {
    std::lock_guard lock(mutex_);
    messages_[channel].push_back(message);
  }
  void channel_send_bytes(std::uint32_t, std::string_view) override {}
  // Returns a copy, so the caller can walk it while more messages arrive. A channel that has
  // received nothing yet gives an empty list, which lets a test poll before the first message.
  std::vector<nlohmann::json> messages(std::uint32_t channel) {
    std::lock_guard lock(mutex_);
    return messages_[channel];
  }

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, std::vector<nlohmann::json>> messages_;
};

struct Harness {
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<RecordingHub> hub = std::make_shared<RecordingHub>();
  std::shared_ptr<AppState> state = std::make_shared<AppState>();

  Harness() {
    app->set_event_hub(hub);
    app->manage(state);
  }
  // The body runs before the members are destroyed, so the registry is still there to remove from.
  // Tests may therefore leave programs waiting for input.
  ~Harness() {
    for (const auto& info : terminals::terminal_list(*state->terminals)) terminals::terminal_remove(state->terminals, info.id, {});
  }

  // Looks the command up by name in the real binding table and runs its handler through the
  // dispatcher, so argument parsing and error shapes are covered too. An unknown name records a
  // failure without stopping the test; the success returned after it is only a placeholder.
  Reply call(std::string_view name, nlohmann::json args) {
    for (const auto& binding : terminal_commands()) {
      if (binding.name == name) return Dispatcher::run_handler(app, binding.handler, Invocation{std::string(name), args, {}, {}});
    }
    ADD_FAILURE() << "no command " << name;
    return Reply::success();
  }
};

// Entries of `extra` replace the defaults key by key and whole: passing `env` sets the complete
// map, and passing `shell` overrides "sh". Unless `onEvent` is replaced, every terminal reports on
// channel 7.
nlohmann::json spawn_args(nlohmann::json extra) {
  nlohmann::json args = {{"shell", "sh"}, {"cols", 80}, {"rows", 24}, {"onEvent", "__CHANNEL__:7"}, {"cwd", "/tmp"}};
  for (auto& [key, value] : extra.items()) args[key] = value;
  return args;
}

TEST(TerminalCommands, RefusalsAndUnknownIds) {
  Harness h;
  nlohmann::json many_env = nlohmann::json::object();
  for (int i = 0; i < 513; ++i) many_env[fmt::format("V{}", i)] = "x";
  // 514 entries in all, yet the spawn below must succeed: the name holding "=" and the empty name
  // do not count towards the limit, which leaves exactly 512. `many_env` has 513 usable names and
  // is refused.
  nlohmann::json ignored_env = nlohmann::json::object();
  for (int i = 0; i < 512; ++i) ignored_env[fmt::format("V{}", i)] = "x";
  ignored_env["A=B"] = "x";
  ignored_env[""] = "x";
  struct Case {
    std::string command;
    nlohmann::json args;
    nlohmann::json error;  // null: success
  };
  auto terminal_error = [](std::string message) { return nlohmann::json{{"kind", "Terminal"}, {"message", message}}; };
  // Limits are tested on both sides: 256 arguments pass and 257 do not, one argument of 32768
  // bytes passes and one of 32769 does not. Arguments of the wrong type or format answer with a
  // bare string, the other refusals with an object of kind and message.
  const Case cases[] = {
      {"terminal_spawn", spawn_args({{"args", std::vector<std::string>(257, "a")}}),
       {{"kind", "InvalidInput"}, {"message", "invalid input: too many or too long terminal arguments"}}},
      {"terminal_spawn", spawn_args({{"args", {std::string(32769, 'a')}}}),
       {{"kind", "InvalidInput"}, {"message", "invalid input: too many or too long terminal arguments"}}},
      {"terminal_spawn", spawn_args({{"env", many_env}}),
       {{"kind", "InvalidInput"}, {"message", "invalid input: too many environment variables"}}},
      {"terminal_spawn", spawn_args({{"args", {"-c", "exit 0"}}, {"env", ignored_env}}), nullptr},
      {"terminal_spawn", spawn_args({{"args", std::vector<std::string>(256, "a")}, {"shell", "true"}}), nullptr},
      {"terminal_spawn", spawn_args({{"args", {std::string(32768, 'a')}}, {"shell", "true"}}), nullptr},
      {"terminal_spawn", spawn_args({{"shell", "zuvo-missing"}}),
       terminal_error("terminal: could not start 'zuvo-missing': No such file or directory")},
      {"terminal_spawn", spawn_args({{"onEvent", "7"}}),
       "invalid args `onEvent` for command `terminal_spawn`: invalid channel value `7`, expected a string in the "
       "`__CHANNEL__:ID` format"},
      {"terminal_spawn", spawn_args({{"env", {{"A", 1}}}}),
       "invalid args `env` for command `terminal_spawn`: invalid type: integer `1`, expected a string"},
      {"terminal_write", {{"id", 41}, {"data", "x"}}, terminal_error("terminal: terminal 41 is not running")},
      {"terminal_resize", {{"id", 41}, {"cols", 0}, {"rows", 0}}, terminal_error("terminal: terminal 41 is not running")},
      {"terminal_kill", {{"id", 41}}, terminal_error("terminal: no terminal session 41")},
      {"terminal_snapshot", {{"id", 41}}, terminal_error("terminal: no terminal session 41")},
      {"terminal_screen", {{"id", 41}}, terminal_error("terminal: no terminal session 41")},
      {"terminal_attach", {{"id", 41}, {"onEvent", "__CHANNEL__:9"}}, terminal_error("terminal: no terminal session 41")},
      {"terminal_detach", {{"id", 41}}, terminal_error("terminal: no terminal session 41")},
      {"terminal_remove", {{"id", 41}}, nullptr},
      {"env_var", {{"name", ""}}, nullptr},
  };
  for (const auto& c : cases) {
    auto reply = h.call(c.command, c.args);
    // The trace is cut because some argument dumps run to more than 32 KB.
    SCOPED_TRACE(c.command + " " + c.args.dump().substr(0, 120));
    if (c.error.is_null()) {
      EXPECT_TRUE(reply.ok) << reply.value.dump();
    } else {
      EXPECT_FALSE(reply.ok);
      // Converting to plain `nlohmann::json` sorts the keys, so the order in which the reply holds
      // them does not matter here.
      EXPECT_EQ(nlohmann::json(reply.value), c.error);
    }
  }
}

TEST(TerminalCommands, SpawnListAttachAndTheirShapes) {
  Harness h;
  // `${X-unset}` prints "unset" only when X does not exist, so the null must remove the variable
  // and not merely empty it. The closing `read` keeps the shell alive for the attach, write and
  // screen calls further down.
  auto spawned = h.call("terminal_spawn", spawn_args({{"args", {"-c", "echo TERM=$TERM X=${X-unset}; read l"}},
                                                      {"env", {{"TERM", "dumb"}, {"X", nullptr}}},
                                                      {"title", std::string(200, 't')}}));
  ASSERT_TRUE(spawned.ok) << spawned.value.dump();
  auto info = spawned.value;
  EXPECT_EQ(info["kind"], "shell");
  EXPECT_EQ(info["title"], std::string(120, 't'));
  EXPECT_TRUE(info["cwd"].get<std::string>().starts_with("/"));  // no workspace: the home folder
  EXPECT_TRUE(info["hook"].is_null());
  EXPECT_TRUE(info["exitCode"].is_null());
  EXPECT_TRUE(info["lastInputMs"].is_null());
  EXPECT_FALSE(info.contains("launchOutcome"));
  std::vector<std::string> keys;
  for (auto& [key, value] : info.items()) keys.push_back(key);
  // Compared as a sequence, so the order of the keys counts as well as their names; a new or moved
  // field must be entered here at its place.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "program", "args", "cwd", "kind", "agentId", "pid",
                                            "startedMs", "running", "exitCode", "endedMs", "cols", "rows", "profileId",
                                            "conversationId", "worktreeId", "lastInputMs", "lastOutputMs",
                                            "lastOwnOutputMs", "hook"}));
  std::uint32_t id = info["id"];
  // Output arrives some time after the spawn returns. Waiting for it here also ensures that the
  // later attach has text to replay.
  ASSERT_TRUE(terminals::testing::eventually([&] {
    for (const auto& message : h.hub->messages(7)) {
      // The event is compared first because exit messages carry no `data`.
      if (message["event"] == "data" && message["data"].get<std::string>().find("TERM=dumb X=unset") != std::string::npos) return true;
    }
    return false;
  }));

  // A title of blanks falls back to the program's name. This terminal shares channel 7 with the
  // first one, which is silent in its `read`, so the exit message can be expected to stay last.
  auto second = h.call("terminal_spawn", spawn_args({{"args", {"-c", "exit 5"}}, {"title", "  "}}));
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.value["title"], "sh");
  ASSERT_TRUE(terminals::testing::eventually([&] {
    auto messages = h.hub->messages(7);
    return !messages.empty() && messages.back() == nlohmann::json{{"event", "exit"}, {"code", 5}};
  }));

  auto attached = h.call("terminal_attach", {{"id", id}, {"onEvent", "__CHANNEL__:8"}});
  ASSERT_TRUE(attached.ok);
  EXPECT_EQ(attached.value["replay"], "");
  EXPECT_EQ(attached.value["meta"]["id"], id);
  // The reply's own `replay` is empty; the earlier output comes as the first message on the new
  // channel. It is read without waiting, so it has to be sent before the attach call returns.
  auto replay = h.hub->messages(8).at(0);
  EXPECT_EQ(replay["event"], "replay");
  EXPECT_NE(replay["data"].get<std::string>().find("TERM=dumb"), std::string::npos);

  auto list = h.call("terminal_list", nlohmann::json::object());
  // The second program has ended, but its terminal stays listed until it is removed.
  ASSERT_EQ(list.value.size(), 2u);
  EXPECT_EQ(list.value[0]["id"], id);
  EXPECT_EQ(list.value[1]["id"], id + 1);
  // The carriage return ends the line the shell is reading, so the shell may finish at any moment
  // from here on. The calls that follow must succeed in either case, since the session is still
  // listed.
  EXPECT_TRUE(h.call("terminal_write", {{"id", id}, {"data", "x\r"}}).ok);
  EXPECT_TRUE(h.call("terminal_detach", {{"id", id}}).ok);
  auto screen = h.call("terminal_screen", {{"id", id}});
  // The row comes without trailing blanks. The echoed "x" does not disturb it, as the program's
  // line had already ended and the cursor stood on the next row.
  EXPECT_EQ(screen.value[0], "TERM=dumb X=unset");
  EXPECT_TRUE(h.call("terminal_kill", {{"id", id}}).ok);
  EXPECT_TRUE(h.call("terminal_remove", {{"id", id}}).ok);
  EXPECT_EQ(h.call("terminal_list", nlohmann::json::object()).value.size(), 1u);

  setenv("ZUVO_TEST_VALUE", "v", 1);
  EXPECT_EQ(h.call("env_var", {{"name", "ZUVO_TEST_VALUE"}}).value, "v");
  EXPECT_TRUE(h.call("env_var", {{"name", "A=B"}}).value.is_null());
  EXPECT_TRUE(h.call("env_var", {{"name", "ZUVO_SURELY_UNSET"}}).value.is_null());
  auto shells = h.call("terminal_shells", nlohmann::json::object()).value;
  EXPECT_NE(std::find(shells.begin(), shells.end(), "sh"), shells.end());
  EXPECT_EQ(h.call("terminal_default_shell", nlohmann::json::object()).value.size(), 2u);
}

}  // namespace
}  // namespace zuvo::commands
