// Registering launches for the browser tools: who gets them, the exact arguments, the Claude Code
// file's bytes and its rewriting, the clean-up of old files, the token's form and its check.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "browser_tools/agent_registration.hpp"
#include "browser_tools/control_test_support.hpp"
#include "db/settings_store.hpp"

namespace zuvo::browser_tools {
namespace {

using nlohmann::json;
using testing::BrowserToolsFixture;

// The registrar is called directly, with no agent started, and answers with launch arguments and a
// token, or with nothing. Its tokens are then looked up in the shared control state to see which
// engine and name they stand for. For Claude Code it also leaves a configuration file under the
// data folder, which the tests read, age and overwrite to see when it is written again. A port has
// to be set first, since without one no launch gets the tools.
constexpr std::uint16_t kPort = 40123;

struct Registration : BrowserToolsFixture {
  Registration() { control.port.set(kPort); }
  // Built anew on each call but over the same state, so registrations made by separate calls in
  // one test exist side by side.
  AgentBrowserRegistrar registrar() { return {state.agent_browser, state.db, state.data_dir}; }
  // Spells out the value of kPort, so a change of the port has to be made here too.
  std::filesystem::path mcp_file() { return state.data_dir / "mcp" / "zuvoforge-browser-40123.json"; }
};

TEST(AgentBrowserRegistration, ArgumentsPerEngineAndLaunchKind) {
  struct Case {
    const char* what;
    const char* engine;
    bool chat;
    // Flags the agent program is said to lack. With no list at all, Claude Code still gets its
    // tools.
    std::optional<std::vector<std::string>> missing;
    std::optional<std::vector<std::string>> args;  // none: no browser tools
  };
  // PATH stands in for the real path, which depends on the data folder of the fixture made inside
  // the loop and is filled in there.
  const std::string file = "--mcp-config=PATH";
  const std::string allowed =
      "--allowedTools=mcp__zuvoforge__browser_snapshot,mcp__zuvoforge__browser_wait,"
      "mcp__zuvoforge__browser_screenshot,mcp__zuvoforge__browser_console";
  // Claude Code needs both of its flags: lacking either one withholds the tools, while lacking an
  // unrelated one such as --settings does not. The comparison is whole and case-sensitive, so
  // "--allowedTools=" and "--allowedtools" don't count as the missing flag.
  const Case cases[] = {
      {"codex in a terminal", "codex", false, std::nullopt,
       std::vector<std::string>{"--config=mcp_servers.zuvoforge.url=http://127.0.0.1:40123/mcp",
                                "--config=mcp_servers.zuvoforge.bearer_token_env_var=ZUVO_BROWSER_TOKEN"}},
      {"codex in a chat", "codex", true, std::nullopt,
       std::vector<std::string>{"--config=mcp_servers.zuvoforge.url=http://127.0.0.1:40123/mcp",
                                "--config=mcp_servers.zuvoforge.bearer_token_env_var=ZUVO_BROWSER_TOKEN",
                                "--config=mcp_servers.zuvoforge.default_tools_approval_mode=approve"}},
      {"claude", "claude", false, std::nullopt, std::vector<std::string>{file, allowed}},
      {"claude in a chat", "claude", true, std::vector<std::string>{"--settings"}, std::vector<std::string>{file, allowed}},
      {"claude without --allowedTools", "claude", false, std::vector<std::string>{"--allowedTools"}, std::nullopt},
      {"claude without --mcp-config", "claude", false, std::vector<std::string>{"--mcp-config"}, std::nullopt},
      {"a flag with =", "claude", false, std::vector<std::string>{"--allowedTools="}, std::vector<std::string>{file, allowed}},
      {"a flag in other case", "claude", false, std::vector<std::string>{"--allowedtools"},
       std::vector<std::string>{file, allowed}},
      {"gemini", "gemini", false, std::nullopt, std::nullopt},
      {"aider", "aider", true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fixture for each case keeps the count of panes and the written file free of what
    // earlier cases did.
    Registration r;
    auto launch = agent_browser_mcp_config(r.registrar(), {c.engine, "Agent", c.chat, c.missing});
    // Asserted, not expected, because the code below reads through both optionals once one of them
    // is known to be set.
    ASSERT_EQ(launch.has_value(), c.args.has_value());
    if (!launch) {
      EXPECT_EQ(r.control.panes().size(), 0u);
      // Even without tools the variable is named, with no value beside it. That pair is what tells
      // a launch to remove an inherited token instead of leaving it alone.
      EXPECT_EQ(agent_browser_env(launch), std::pair(std::string("ZUVO_BROWSER_TOKEN"), std::optional<std::string>()));
      continue;
    }
    auto expected = *c.args;
    for (auto& arg : expected) {
      if (arg == file) arg = "--mcp-config=" + r.mcp_file().string();
    }
    // Compares the whole list, so an extra argument or a changed order fails too.
    EXPECT_EQ(launch->args, expected);
    auto registration = r.control.registration(launch->token);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->engine, c.engine);
    EXPECT_EQ(registration->name, "Agent");
    // No terminal or chat is known at this stage, so the registration starts without a session.
    EXPECT_FALSE(registration->session);
    EXPECT_EQ(agent_browser_env(launch).second, launch->token);
  }
}

TEST(AgentBrowserRegistration, NoToolsWithoutAPortOrWhenTheUserTurnedThemOff) {
  // The plain fixture, unlike Registration, gets no port here, and that alone is enough to
  // withhold the tools from Codex.
  BrowserToolsFixture no_port;
  EXPECT_FALSE(agent_browser_mcp_config({no_port.state.agent_browser, no_port.state.db, no_port.state.data_dir},
                                        {"codex", "A", false, std::nullopt}));
  struct Case {
    json value;
    bool enabled;
  };
  // Just the JSON value false turns the tools off. The string "false", the number 0 and null leave
  // them on, so a setting of the wrong type doesn't disable anything.
  const Case cases[] = {{json(false), false}, {json("false"), true}, {json(true), true}, {json(0), true}, {json(nullptr), true}};
  for (const auto& c : cases) {
    Registration r;
    {
      // The inner block gives the database back before the calls below, which are handed the same
      // database.
      auto locked = r.state.db->lock();
      ASSERT_TRUE(settings_write(*locked, "user", "browser.agentControl", c.value));
    }
    EXPECT_EQ(agent_browser_control_enabled(*r.state.db), c.enabled) << c.value.dump();
    EXPECT_EQ(agent_browser_mcp_config(r.registrar(), {"codex", "A", false, std::nullopt}).has_value(), c.enabled);
  }
}

TEST(AgentBrowserRegistration, ClaudeFileIsPrivateHoldsNoTokenAndIsWrittenOnce) {
  Registration r;
  auto first = agent_browser_mcp_config(r.registrar(), {"claude", "A", false, std::nullopt});
  ASSERT_TRUE(first);
  const auto path = r.mcp_file();
  // The exact bytes are pinned: two-space indentation, keys in alphabetical order and no newline
  // at the end. The ${...} part stays literal in the file; the token itself travels in the
  // environment, so one file can serve several launches.
  EXPECT_EQ(testing::file_bytes(path),
            "{\n"
            "  \"mcpServers\": {\n"
            "    \"zuvoforge\": {\n"
            "      \"headers\": {\n"
            "        \"Authorization\": \"Bearer ${ZUVO_BROWSER_TOKEN}\"\n"
            "      },\n"
            "      \"type\": \"http\",\n"
            "      \"url\": \"http://127.0.0.1:40123/mcp\"\n"
            "    }\n"
            "  }\n"
            "}");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits from the mode; what remains must be read and write for the
  // owner and nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600);

  // Equal bytes are left alone: an old time stays.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(5);
  // Moving the time back five hours makes a rewrite visible, as writing would bring the time
  // forward to the present.
  std::filesystem::last_write_time(path, old);
  auto second = agent_browser_mcp_config(r.registrar(), {"claude", "B", false, std::nullopt});
  ASSERT_TRUE(second);
  // The file is shared between launches, the token is not.
  EXPECT_NE(second->token, first->token);
  EXPECT_EQ(std::filesystem::last_write_time(path), old);
  EXPECT_EQ(testing::file_bytes(path).find(first->token), std::string::npos);

  // Other bytes are replaced, and wider permissions narrowed.
  testing::write_file(path, "{}");
  ::chmod(path.c_str(), 0644);
  // Takes the folder and port directly, so the rewrite is exercised without registering another
  // launch.
  ASSERT_TRUE(agent_browser_mcp_entry(path.parent_path(), kPort));
  // The opening is enough here, since the full bytes are compared above.
  EXPECT_TRUE(testing::file_bytes(path).starts_with("{\n  \"mcpServers\""));
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST(AgentBrowserRegistration, OldFilesOfOtherInstancesGo) {
  testing::TempFolder folder;
  // Read once, so the ages of all the files are measured from the same moment.
  const auto now = std::filesystem::file_time_type::clock::now();
  struct Case {
    const char* name;
    int hours_old;
    bool kept;
  };
  // The age limit lies between 47 and 49 hours. The file for the port in use stays even at 100
  // hours, names with another prefix or extension are not touched, and a time five hours in the
  // future counts as new.
  const Case cases[] = {
      {"zuvoforge-browser-1111.json", 47, true},  {"zuvoforge-browser-2222.json", 49, false},
      {"zuvoforge-browser-40123.json", 100, true}, {"zuvoforge-browser-3333.txt", 100, true},
      {"other-4444.json", 100, true},              {"zuvoforge-browser-5555.json", -5, true},
  };
  for (const auto& c : cases) {
    testing::write_file(folder / c.name, "{}");
    // Set after the write, which would otherwise reset the time to the present.
    std::filesystem::last_write_time(folder / c.name, now - std::chrono::hours(c.hours_old));
  }
  agent_browser_remove_stale_files(folder.path(), kPort);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(folder / c.name), c.kept) << c.name;
}

TEST(AgentBrowserRegistration, TokensAreFreshVersionFourAndCheckedWhole) {
  Registration r;
  auto a = agent_browser_mcp_config(r.registrar(), {"codex", "A", false, std::nullopt});
  auto b = agent_browser_mcp_config(r.registrar(), {"codex", "B", false, std::nullopt});
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->token, b->token);
  // 12 + 1 + 3 + 1 + 15 gives 32 lowercase hex digits without dashes. The thirteenth is the UUID
  // version, 4, and the seventeenth carries the variant bits, hence 8, 9, a or b.
  const std::regex form("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}");
  for (const auto& token : {a->token, b->token}) EXPECT_TRUE(std::regex_match(token, form)) << token;
  auto last_changed = a->token;
  // Replaces the last digit with another valid one (0 becomes 1, anything else becomes 0), so the
  // length and form still fit and a check that stopped short of the end would be caught.
  last_changed.back() = last_changed.back() == '0' ? '1' : '0';
  EXPECT_TRUE(r.control.token_known(a->token));
  EXPECT_FALSE(r.control.token_known(last_changed));
  // 31 of the 32 characters: a correct beginning is not accepted as the token.
  EXPECT_FALSE(r.control.token_known(a->token.substr(0, 31)));
  EXPECT_FALSE(r.control.token_known(""));
}

}  // namespace
}  // namespace zuvo::browser_tools
