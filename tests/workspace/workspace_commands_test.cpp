#include <gtest/gtest.h>

#include "workspace/workspace_fixture.hpp"

namespace zuvo::workspace {
namespace {

namespace fs = std::filesystem;
using testing::message;
using testing::outcome;

TEST(WorkspaceCommands, OpenCloseAndItsRefusals) {
  testing::TempDir dir;
  fs::create_directories(dir / "a/one");
  fs::create_directories(dir / "two");
  testing::write_file(dir / "file.txt", "x");
  fs::create_directory_symlink(dir / "a/one", dir / "one-link");
  testing::WorkspaceApp fixture;

  EXPECT_EQ(fixture.run("workspace_current").value, nullptr);
  EXPECT_TRUE(fixture.run("workspace_close").ok);

  auto opened = fixture.run("workspace_open", {{"paths", {(dir / "a/one/").string(), (dir / "one-link").string(),
                                                          (dir / "two").string(), (dir / "a/./one").string()}}});
  ASSERT_TRUE(opened.ok) << opened.value.dump();
  const auto expected = nlohmann::ordered_json(
      {{"roots", {(dir / "a/one").string(), (dir / "two").string()}}, {"name", "one + two"}});
  EXPECT_EQ(opened.value.dump(), expected.dump());
  EXPECT_EQ(fixture.run("workspace_current").value.dump(), expected.dump());

  struct Refusal {
    nlohmann::json args;
    std::string kind;
    std::string message;
  };
  const Refusal refusals[] = {
      {{{"paths", nlohmann::json::array()}}, "InvalidInput", "invalid input: a workspace needs at least one folder"},
      {{{"paths", {(dir / "missing").string()}}}, "NotFound", "not found: " + (dir / "missing").string()},
      {{{"paths", {(dir / "two").string(), (dir / "file.txt").string()}}},
       "InvalidInput",
       "invalid input: not a folder: " + (dir / "file.txt").string()},
      {{{"paths", "not a list"}}, "invalid args `paths` for command `workspace_open`", ""},
  };
  for (const auto& r : refusals) {
    auto answer = fixture.run("workspace_open", r.args);
    EXPECT_TRUE(outcome(answer).starts_with(r.kind)) << answer.value.dump();
    if (!r.message.empty()) {
      EXPECT_EQ(message(answer), r.message);
    }
    EXPECT_EQ(fixture.run("workspace_current").value.dump(), expected.dump());
  }

  auto root = fixture.run("workspace_open", {{"paths", {"/"}}});
  ASSERT_TRUE(root.ok);
  EXPECT_EQ(root.value["name"], "/");
  EXPECT_TRUE(fixture.run("workspace_close").ok);
  EXPECT_EQ(fixture.run("workspace_current").value, nullptr);
}

TEST(WorkspaceCommands, RecentProjectsKeepThirtyUnpinned) {
  testing::TempDir dir;
  testing::WorkspaceApp fixture;
  std::vector<fs::path> folders;
  for (int i = 0; i < 32; ++i) {
    folders.push_back(dir / ("p" + std::to_string(i)));
    fs::create_directory(folders.back());
  }
  fixture.open({folders[0]});
  ASSERT_TRUE(fixture.run("recent_pin", {{"path", folders[0].string()}, {"pinned", true}}).ok);
  for (int i = 1; i <= 31; ++i) {
    fixture.open({folders[i]});
    // Distinct times keep the order of opening.
    auto db = fixture.state->db->lock();
    ASSERT_TRUE(db->exec("UPDATE recent_projects SET last_opened_ms = " + std::to_string(1000 + i) +
                         " WHERE path = '" + folders[i].string() + "'"));
  }
  auto listed = fixture.run("recent_list");
  ASSERT_TRUE(listed.ok);
  ASSERT_EQ(listed.value.size(), 31u);  // the pinned one and the 30 newest
  EXPECT_EQ(listed.value[0]["path"], folders[0].string());
  EXPECT_EQ(listed.value[0]["pinned"], true);
  EXPECT_EQ(listed.value[1]["path"], folders[31].string());
  EXPECT_EQ(listed.value[30]["path"], folders[2].string());
  EXPECT_EQ(listed.value[1].begin().key(), "path");
  EXPECT_EQ(std::vector<std::string>({"path", "name", "lastOpenedMs", "pinned"}),
            [&] {
              std::vector<std::string> keys;
              for (auto it = listed.value[1].begin(); it != listed.value[1].end(); ++it) keys.push_back(it.key());
              return keys;
            }());

  // Reopening keeps the pin; pin and remove of an unknown path succeed.
  fixture.open({folders[0]});
  EXPECT_EQ(fixture.run("recent_list").value[0]["pinned"], true);
  EXPECT_TRUE(fixture.run("recent_pin", {{"path", "/nowhere"}, {"pinned", true}}).ok);
  EXPECT_TRUE(fixture.run("recent_remove", {{"path", "/nowhere"}}).ok);
  EXPECT_TRUE(fixture.run("recent_remove", {{"path", folders[31].string()}}).ok);
  EXPECT_EQ(fixture.run("recent_list").value.size(), 30u);
}

TEST(WorkspaceCommands, EveryRootOfAWorkspaceIsARecentProject) {
  testing::TempDir dir;
  testing::WorkspaceApp fixture;
  auto app = dir / "app";
  auto lib = dir / "lib";
  fs::create_directory(app);
  fs::create_directory(lib);
  fixture.open({app, lib});
  std::map<std::string, std::string> listed;
  for (const auto& project : fixture.run("recent_list").value) listed[project["path"].get<std::string>()] = project["name"].get<std::string>();
  EXPECT_EQ(listed, (std::map<std::string, std::string>{{app.string(), "app"}, {lib.string(), "lib"}}));
}

TEST(WorkspaceCommands, SessionsAndStartupInfo) {
  testing::TempDir dir;
  testing::WorkspaceApp fixture(dir / "data");
  fixture.state->open_path.set("/some/folder");

  // Size first, then syntax, then the workspace.
  std::string exact = "\"" + std::string(2'097'150, 'x') + "\"";
  ASSERT_EQ(exact.size(), 2'097'152u);
  EXPECT_EQ(message(fixture.run("workspace_session_save", {{"session", exact + " "}})),
            "invalid input: session state too large");
  EXPECT_TRUE(message(fixture.run("workspace_session_save", {{"session", "{not json"}}))
                  .starts_with("invalid input: session is not valid JSON: "));
  EXPECT_EQ(outcome(fixture.run("workspace_session_save", {{"session", "{}"}})), "NoWorkspace");
  EXPECT_EQ(outcome(fixture.run("workspace_session_load")), "NoWorkspace");

  fixture.open({dir.path()});
  EXPECT_EQ(fixture.run("workspace_session_load").value, nullptr);
  const std::string layout = "{ \"tabs\" : [1, 2],\n \"é\": null }";
  ASSERT_TRUE(fixture.run("workspace_session_save", {{"session", layout}}).ok);
  EXPECT_EQ(fixture.run("workspace_session_load").value, layout);
  ASSERT_TRUE(fixture.run("workspace_session_save", {{"session", exact}}).ok);
  EXPECT_EQ(fixture.run("workspace_session_load").value, exact);
  // A layout nested past the limit is refused and the saved one stays.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  EXPECT_EQ(message(fixture.run("workspace_session_save", {{"session", deep}})),
            "invalid input: the session is nested more than 512 levels deep");
  EXPECT_EQ(fixture.run("workspace_session_load").value, exact);

  ::setenv("ZUVO_TERMINAL_RENDERER", "WEBGL", 1);
  ::setenv("ZUVO_UNTRUSTED_AGENTS", "terminal", 1);
  auto first = fixture.run("app_startup_info");
  EXPECT_EQ(first.value.dump(), nlohmann::ordered_json({{"openPath", "/some/folder"},
                                                        {"dataDir", (dir / "data").string()},
                                                        {"version", "0.17.2"},
                                                        {"platform", "linux"},
                                                        {"terminalRenderer", nullptr},
                                                        {"untrustedAgents", "terminal"},
                                                        {"developer", false}})
                                    .dump());
  ::setenv("ZUVO_TERMINAL_RENDERER", "webgl", 1);
  ::setenv("ZUVO_DEVELOPER", "1", 1);
  auto second = fixture.run("app_startup_info");
  EXPECT_EQ(second.value["openPath"], nullptr);
  EXPECT_EQ(second.value["terminalRenderer"], "webgl");
  EXPECT_EQ(second.value["developer"], true);
  ::setenv("ZUVO_DEVELOPER", "yes", 1);
  EXPECT_EQ(fixture.run("app_startup_info").value["developer"], false);
  ::unsetenv("ZUVO_DEVELOPER");

  // A window whose page is composited on the CPU has its terminals drawn with the DOM, unless the
  // environment names a renderer.
  fixture.state->window.page_drawn_on_cpu = true;
  EXPECT_EQ(fixture.run("app_startup_info").value["terminalRenderer"], "webgl");
  ::unsetenv("ZUVO_TERMINAL_RENDERER");
  EXPECT_EQ(fixture.run("app_startup_info").value["terminalRenderer"], "dom");
  fixture.state->window.page_drawn_on_cpu = false;
  EXPECT_EQ(fixture.run("app_startup_info").value["terminalRenderer"], nullptr);
}

}  // namespace
}  // namespace zuvo::workspace
